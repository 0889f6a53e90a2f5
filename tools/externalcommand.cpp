#include "externalcommand.h"

#include <QProcess>

namespace {

// A killed process normally ends at once; one that does not is stuck in the kernel.
constexpr int kKillWaitMs = 1000;

}  // namespace

QString CommandOutputText(const QByteArray &output) {
    const int zero = output.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? output : output.left(zero));
}

CommandOutcome OutcomeOf(const QProcess &process, bool stoppedAtLimit) {
    CommandOutcome outcome;
    if (process.error() == QProcess::FailedToStart) {
        outcome.kind = CommandOutcome::FailedToStart;
    } else if (process.exitStatus() == QProcess::CrashExit) {
        outcome.kind = stoppedAtLimit ? CommandOutcome::Stopped : CommandOutcome::Crashed;
    } else if (process.exitCode() != 0) {
        outcome.kind = CommandOutcome::ExitFailure;
        outcome.exitCode = process.exitCode();
    }
    return outcome;
}

QString DescribeOutcome(const QString &program, const CommandOutcome &outcome) {
    switch (outcome.kind) {
        case CommandOutcome::Succeeded:
            return program + " succeeded";
        case CommandOutcome::FailedToStart:
            return program + " could not be started";
        case CommandOutcome::Stopped:
            return program + " timed out and was stopped";
        case CommandOutcome::Crashed:
            return program + " ended abnormally";
        case CommandOutcome::ExitFailure:
            return program + QString(" exited with status %1").arg(outcome.exitCode);
    }
    return program;
}

bool WaitOrKill(QProcess &process, int limitMs) {
    process.waitForFinished(limitMs);
    if (process.state() == QProcess::NotRunning) return false;
    process.kill();
    process.waitForFinished(kKillWaitMs);
    return true;
}

void LeaveBehind(QProcess *process) {
    process->setParent(nullptr);
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished),
                     process, &QObject::deleteLater);
}

CommandResult RunCommandBlocking(const ExternalCommand &command, int limitMs) {
    auto *process = new QProcess;
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(command.program, command.arguments);
    const bool killed = WaitOrKill(*process, limitMs);
    CommandResult result;
    result.output = process->readAllStandardOutput();
    if (process->state() != QProcess::NotRunning) {
        result.outcome.kind = CommandOutcome::Stopped;
        result.leftBehind = true;
        LeaveBehind(process);
        return result;
    }
    result.outcome = OutcomeOf(*process, killed);
    delete process;
    return result;
}
