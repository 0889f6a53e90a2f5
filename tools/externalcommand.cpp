#include "externalcommand.h"

#include <QDeadlineTimer>
#include <atomic>
#include <memory>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace {

// A killed process normally ends at once; one that does not is stuck in the kernel.
constexpr int kKillWaitMs = 1000;

std::atomic<int> gLeftBehind{0};  // processes left behind, not yet deleted

void Keep(QByteArray *kept, const QByteArray &chunk) {
    if (!kept) return;
    const int room = kKeptOutputBytes - kept->size();
    if (room > 0) kept->append(chunk.constData(), qMin(room, chunk.size()));
}

// Reads the output as it comes, a pipe's worth at a time, until the process has ended or
// the deadline has passed; what the process wrote before its end is read too.
void ReadUntil(GroupProcess &process, const QDeadlineTimer &deadline, QByteArray *kept) {
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        process.waitForReadyRead(int(deadline.remainingTime()));
        Keep(kept, process.readAllStandardOutput());
    }
    Keep(kept, process.readAllStandardOutput());
}

}  // namespace

// A process started on its way to a result, its deadline and what it printed so far.
struct StartedCommands::Running {
    std::unique_ptr<GroupProcess> process = std::make_unique<GroupProcess>();
    QDeadlineTimer deadline;
    QByteArray output;
};

namespace {

// Its output is kept from now on, whoever reads it: an event loop that runs before the
// wait would otherwise gather all of it in the process's own buffer.
std::unique_ptr<StartedCommands::Running> StartOne(const ExternalCommand &command, int limitMs) {
    auto running = std::make_unique<StartedCommands::Running>();
    GroupProcess *process = running->process.get();
    QByteArray *kept = &running->output;
    QObject::connect(process, &QProcess::readyReadStandardOutput, process,
                     [process, kept] { Keep(kept, process->readAllStandardOutput()); });
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(command.program, command.arguments);
    running->deadline = QDeadlineTimer(limitMs, Qt::PreciseTimer);
    return running;
}

CommandResult AwaitOne(StartedCommands::Running &running) {
    GroupProcess *process = running.process.get();
    CommandResult result;
    const bool killed =
        WaitOrKill(*process, int(running.deadline.remainingTime()), &running.output);
    result.output = std::move(running.output);
    if (process->state() != QProcess::NotRunning) {
        result.outcome.kind = CommandOutcome::Stopped;
        result.leftBehind = true;
        // It goes on alone: what it prints from now on is not wanted.
        QObject::disconnect(process, &QProcess::readyReadStandardOutput, nullptr, nullptr);
        LeaveBehind(running.process.release());
        return result;
    }
    result.outcome = OutcomeOf(*process, killed);
    return result;
}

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

bool WaitOrKill(GroupProcess &process, int limitMs, QByteArray *kept) {
    ReadUntil(process, QDeadlineTimer(qMax(limitMs, 0), Qt::PreciseTimer), kept);
    if (process.state() == QProcess::NotRunning) return false;
    process.KillGroup();
    ReadUntil(process, QDeadlineTimer(kKillWaitMs, Qt::PreciseTimer), kept);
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
    return RunCommandsBlocking({command}, limitMs).value(0);
}

QVector<CommandResult> RunCommandsBlocking(const QVector<ExternalCommand> &commands,
                                           int limitMs) {
    return StartedCommands(commands, limitMs).Finish();
}

StartedCommands::StartedCommands(const QVector<ExternalCommand> &commands, int limitMs) {
    running_.reserve(size_t(commands.size()));
    for (const ExternalCommand &command : commands) running_.push_back(StartOne(command, limitMs));
}

StartedCommands::~StartedCommands() {
    Finish();
}

QVector<CommandResult> StartedCommands::Finish() {
    // The ones not yet waited for run on meanwhile; one that fills its pipe waits for
    // its turn to be read, within its own limit.
    QVector<CommandResult> results;
    results.reserve(int(running_.size()));
    for (const std::unique_ptr<Running> &one : running_) results << AwaitOne(*one);
    running_.clear();
    return results;
}
