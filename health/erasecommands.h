// The hdparm command lines of the secure erase, the rules read from their results, and
// the blocking run used by the frozen check and by the unlock at close. No widgets here.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QProcess;

struct EraseCommand {
    QString program;
    QStringList arguments;
};

// Every command runs as a program found on PATH, without a shell.
EraseCommand FrozenCheckCommand(const QString &devicePath);
EraseCommand SetPasswordCommand(const QString &password, const QString &devicePath);
// Always through the timing command.
EraseCommand SecurityEraseCommand(const QString &password, const QString &devicePath);
// Removes the temporary password again after a failed erase.
EraseCommand SecurityDisableCommand(const QString &password, const QString &devicePath);

// The line "hdparm -I" writes for a drive that is not frozen.
extern const char kNotFrozenMarker[];
// The marker anywhere in the report, case-sensitive.
bool ReportsNotFrozen(const QString &report);

// Four letters, A-Z and a-z, from the system's secure random source.
QString DrawErasePassword();

// A command's standard output up to its first zero byte.
QString CommandOutputUpToZero(const QByteArray &output);

// How one command ended.
struct CommandOutcome {
    enum Kind {
        Succeeded,
        FailedToStart,  // not found, not executable
        Stopped,        // still running at its time limit, killed
        Crashed,        // ended by a signal from elsewhere
        ExitFailure,    // exit code other than 0
    };
    Kind kind = Succeeded;
    int exitCode = 0;

    bool failed() const { return kind != Succeeded; }
};

// How an ended process ended; stoppedAtLimit: it was killed for running past its limit.
CommandOutcome OutcomeOf(const QProcess &process, bool stoppedAtLimit);

// "hdparm exited with status 5", "time could not be started", ...: for the operator.
QString DescribeOutcome(const QString &program, const CommandOutcome &outcome);

// Waits for the process up to limitMs; one still running then is killed and its end
// awaited briefly. True when it had to be killed. A process still running afterwards
// outlived even the kill (stuck in the kernel): hand it to LeaveBehind.
bool WaitOrKill(QProcess &process, int limitMs);
// Deleting a running QProcess would wait for its end; this one deletes itself then.
void LeaveBehind(QProcess *process);

struct CommandResult {
    QByteArray output;  // standard output; standard error is dropped
    CommandOutcome outcome;
};

// Runs the command to its end or to limitMs, as WaitOrKill; never hangs on a stuck one.
CommandResult RunCommandBlocking(const EraseCommand &command, int limitMs);

// The frozen check's report: "hdparm -I" on the drive, waited for up to the command
// limit. An empty path runs nothing and gives an empty report.
QString RunFrozenCheck(const QString &devicePath);

// The secure erase's time limits. Tests shorten them; the program keeps the defaults.
struct EraseTimings {
    int commandLimitMs = 30000;  // frozen check, set password, unlock
    int pauseMs = 1000;          // between the set-password and the erase command
};
const EraseTimings &CurrentEraseTimings();
void SetEraseTimings(const EraseTimings &timings);
