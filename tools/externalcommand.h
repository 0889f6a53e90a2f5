// External programs run to their end or to a time limit, never through a shell, and
// never waited for past a kill that cannot end them. No widgets here.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QProcess;

// A program, found on PATH, and its arguments.
struct ExternalCommand {
    QString program;
    QStringList arguments;
};

// A command's standard output up to its first zero byte, decoded as UTF-8.
QString CommandOutputText(const QByteArray &output);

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
    bool leftBehind = false;  // it outlived its kill and runs on unwaited for
};

// Runs the command to its end or to limitMs, as WaitOrKill; what it wrote until then
// is kept. Never hangs on a stuck one.
CommandResult RunCommandBlocking(const ExternalCommand &command, int limitMs);
