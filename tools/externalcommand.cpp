#include "externalcommand.h"

#include <atomic>

#include <signal.h>
#include <unistd.h>

namespace {

// A killed process normally ends at once; one that does not is stuck in the kernel.
constexpr int kKillWaitMs = 1000;

std::atomic<int> gLeftBehind{0};  // processes left behind, not yet deleted

}  // namespace

GroupProcess::GroupProcess(QObject *parent) : QProcess(parent) {
    // Started: the child has run setupChildProcess and the exec, so the group exists.
    connect(this, &QProcess::started, this, [this] { group_ = processId(); });
    // The program has ended; a member it left running must not live on unwatched. The
    // group's number cannot be handed out again while a member still holds it, and pids
    // are drawn in turn, so an empty group's number names no other group meanwhile.
    connect(this, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this] {
                if (group_ > 0) KillGroup();
            });
}

void GroupProcess::KillGroup() {
    if (group_ > 0)
        ::kill(static_cast<pid_t>(-group_), SIGKILL);
    else
        kill();
}

// In the child, between fork and exec: only async-signal-safe calls here.
void GroupProcess::setupChildProcess() {
    ::setpgid(0, 0);
}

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

QString DescribeOutcome(const ExternalCommand &command, const CommandOutcome &outcome) {
    QString text = DescribeOutcome(command.Name(), outcome);
    if (outcome.kind == CommandOutcome::FailedToStart && !command.label.isEmpty() &&
        !command.label.startsWith(command.program + QLatin1Char(' ')))
        text += QStringLiteral(" (%1 is missing or not executable)").arg(command.program);
    return text;
}

bool WaitOrKill(GroupProcess &process, int limitMs) {
    process.waitForFinished(limitMs);
    if (process.state() == QProcess::NotRunning) return false;
    process.KillGroup();
    process.waitForFinished(kKillWaitMs);
    return true;
}

int LeftBehindCount() { return gLeftBehind.load(); }

void LeaveBehind(QProcess *process) {
    process->setParent(nullptr);
    ++gLeftBehind;
    QObject::connect(process, &QObject::destroyed, [] { --gLeftBehind; });
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished),
                     process, &QObject::deleteLater);
}

CommandResult RunCommandBlocking(const ExternalCommand &command, int limitMs) {
    auto *process = new GroupProcess;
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
