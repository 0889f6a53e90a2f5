/*
 * Builds the hdparm command lines for the erase steps, reads their results, and runs one command
 * at a time to its end or to a time limit. RunCommandBlocking starts a QProcess with standard
 * error sent to the null device and lets WaitOrKill wait, and kill if needed. It then collects
 * standard output and turns the ended process into a CommandOutcome through OutcomeOf. A process
 * that outlives even the kill goes to LeaveBehind instead of being deleted. The time limits live
 * in one file-wide EraseTimings value, which RunFrozenCheck reads on each call and SetEraseTimings
 * replaces.
 */
#include "erasecommands.h"

#include <QProcess>
#include <QRandomGenerator>

namespace {

const char kHdparm[] = "hdparm";
const char kTiming[] = "time";
const char kUserPassword[] = "--user-master";
const char kUser[] = "u";

// A killed process normally ends at once; one that does not is stuck in the kernel.
constexpr int kKillWaitMs = 1000;

// Holds the defaults until SetEraseTimings replaces it; each RunFrozenCheck reads the limit
// afresh, so a change applies to the next command.
EraseTimings gTimings;

}  // namespace

const char kNotFrozenMarker[] = "not\tfrozen";

EraseCommand FrozenCheckCommand(const QString &devicePath) {
    return {kHdparm, {"-I", devicePath}};
}

EraseCommand SetPasswordCommand(const QString &password, const QString &devicePath) {
    return {kHdparm, {kUserPassword, kUser, "--security-set-pass", password, devicePath}};
}

EraseCommand SecurityEraseCommand(const QString &password, const QString &devicePath) {
    // The timing command is the program and hdparm only its first argument, so a missing timing
    // command shows as "time" failing to start.
    return {kTiming, {kHdparm, kUserPassword, kUser, "--security-erase", password, devicePath}};
}

EraseCommand SecurityDisableCommand(const QString &password, const QString &devicePath) {
    return {kHdparm, {kUserPassword, kUser, "--security-disable", password, devicePath}};
}

bool ReportsNotFrozen(const QString &report) {
    return report.contains(QLatin1String(kNotFrozenMarker), Qt::CaseSensitive);
}

QString DrawErasePassword() {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // sizeof counts the closing zero byte, so one is taken off: 52 letters, and bounded(52) gives
    // 0 to 51, each the index of a letter.
    constexpr int kLetterCount = sizeof(kLetters) - 1;
    QString password;
    for (int i = 0; i < 4; ++i)
        password += QLatin1Char(kLetters[QRandomGenerator::system()->bounded(kLetterCount)]);
    return password;
}

QString CommandOutputUpToZero(const QByteArray &output) {
    // indexOf gives -1 when there is no zero byte, and then all of the output is converted; for
    // "ab\0cd" zero is 2 and "ab" remains.
    const int zero = output.indexOf('\0');
    return QString::fromLocal8Bit(zero < 0 ? output : output.left(zero));
}

CommandOutcome OutcomeOf(const QProcess &process, bool stoppedAtLimit) {
    CommandOutcome outcome;
    // A start failure is checked first, so it is reported as such, whatever the exit status and
    // code say.
    if (process.error() == QProcess::FailedToStart) {
        outcome.kind = CommandOutcome::FailedToStart;
    } else if (process.exitStatus() == QProcess::CrashExit) {
        // A kill shows as a crash exit, so only stoppedAtLimit tells the kill at the limit apart
        // from a signal from elsewhere.
        outcome.kind = stoppedAtLimit ? CommandOutcome::Stopped : CommandOutcome::Crashed;
    } else if (process.exitCode() != 0) {
        outcome.kind = CommandOutcome::ExitFailure;
        outcome.exitCode = process.exitCode();
    }
    // Succeeded stays the kind when no case holds: a normal exit with code 0.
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
    // Reached only for a value outside the enum's named kinds; the switch returns for each of
    // those.
    return program;
}

bool WaitOrKill(QProcess &process, int limitMs) {
    // The state, not the return value, decides, since waitForFinished returns false both on a
    // timeout and for a process that never started.
    process.waitForFinished(limitMs);
    if (process.state() == QProcess::NotRunning) return false;
    process.kill();
    process.waitForFinished(kKillWaitMs);
    return true;
}

void LeaveBehind(QProcess *process) {
    // No parent can delete it while it runs; deleteLater takes effect once finished is emitted and
    // the event loop runs.
    process->setParent(nullptr);
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished),
                     process, &QObject::deleteLater);
}

CommandResult RunCommandBlocking(const EraseCommand &command, int limitMs) {
    auto *process = new QProcess;
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(command.program, command.arguments);
    const bool killed = WaitOrKill(*process, limitMs);
    CommandResult result;
    // Read whichever way the wait ended, so a stopped command still gives what it wrote.
    result.output = process->readAllStandardOutput();
    // Still running after the kill: the process is not deleted here, and the result is Stopped
    // whatever killed says.
    if (process->state() != QProcess::NotRunning) {
        result.outcome.kind = CommandOutcome::Stopped;
        LeaveBehind(process);
        return result;
    }
    result.outcome = OutcomeOf(*process, killed);
    delete process;
    return result;
}

QString RunFrozenCheck(const QString &devicePath) {
    if (devicePath.isEmpty()) return QString();
    const CommandResult result =
        RunCommandBlocking(FrozenCheckCommand(devicePath), gTimings.commandLimitMs);
    // The outcome is not looked at: a failed or stopped check gives whatever output there was, and
    // the report is read as text.
    return CommandOutputUpToZero(result.output);
}

const EraseTimings &CurrentEraseTimings() {
    return gTimings;
}

void SetEraseTimings(const EraseTimings &timings) {
    gTimings = timings;
}
