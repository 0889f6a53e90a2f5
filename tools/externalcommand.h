// External programs run to their end or to a time limit, never through a shell, and
// never waited for past a kill that cannot end them. No widgets here.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <utility>
#include <vector>

// How long a command may run before it is stopped, unless its caller says otherwise.
constexpr int kCommandLimitMs = 30000;
// How much of a command's standard output is kept, from its start; the rest is read and
// dropped, so that a command that prints without end cannot exhaust memory.
constexpr int kKeptOutputBytes = 64 * 1024;

// A program, found on PATH, and its arguments.
struct ExternalCommand {
    ExternalCommand() = default;
    ExternalCommand(QString name, QStringList args, QString shownAs = QString())
        : program(std::move(name)), arguments(std::move(args)), label(std::move(shownAs)) {}

    QString program;
    QStringList arguments;
    QString label;  // how reports name it, without secret arguments; empty: the program

    QString Name() const { return label.isEmpty() ? program : label; }
};

// A process whose program leads a process group of its own, so that what it starts (the
// members of a pipeline, a child left in the background) ends with it: at a kill, and
// when the program itself has ended, whatever is left of its group is killed.
class GroupProcess : public QProcess {
public:
    explicit GroupProcess(QObject *parent = nullptr);

    // SIGKILL to the whole group once the program has started; before that, to the
    // process alone, which has started nothing yet.
    void KillGroup();

protected:
    void setupChildProcess() override;

private:
    qint64 group_ = 0;  // the program's pid, once it runs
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
// The same under the command's name; a labelled command run through another program
// that could not be started names that program too.
QString DescribeOutcome(const ExternalCommand &command, const CommandOutcome &outcome);

// Waits for the process up to limitMs; one still running then is killed with its group
// and its end awaited briefly. True when it had to be killed. A process still running
// afterwards outlived even the kill (stuck in the kernel): hand it to LeaveBehind.
// Meanwhile its standard output is read as it comes: appended to kept up to
// kKeptOutputBytes in all, and dropped beyond that or when kept is null.
bool WaitOrKill(GroupProcess &process, int limitMs, QByteArray *kept = nullptr);
// Deleting a running QProcess would wait for its end; this one deletes itself then.
void LeaveBehind(QProcess *process);
// How many processes handed to LeaveBehind have not been deleted yet.
int LeftBehindCount();

struct CommandResult {
    QByteArray output;  // standard output, its first kKeptOutputBytes; standard error is dropped
    CommandOutcome outcome;
    bool leftBehind = false;  // it outlived its kill and runs on unwaited for
};

// Runs the command in a group of its own to its end or to limitMs, as WaitOrKill; what it
// wrote until then is kept. Never hangs on a stuck one, and leaves no member of its
// group running, but one that outlived its kill.
CommandResult RunCommandBlocking(const ExternalCommand &command, int limitMs);
// The same for several commands at once: all are started side by side, each is given
// limitMs from its own start, and the results come in the commands' order.
QVector<CommandResult> RunCommandsBlocking(const QVector<ExternalCommand> &commands,
                                           int limitMs);

// Commands started side by side now and waited for later, as RunCommandsBlocking waits
// for them. Until then they run on; what they print is read as it comes, by the event
// loop too (a message box's, say), and kept as RunCommandBlocking keeps it.
class StartedCommands {
public:
    StartedCommands(const QVector<ExternalCommand> &commands, int limitMs);
    // Waits for those not yet waited for, so that none runs on unwatched.
    ~StartedCommands();
    StartedCommands(const StartedCommands &) = delete;
    StartedCommands &operator=(const StartedCommands &) = delete;

    // Each one's end, or its kill at its limit; the results in the commands' order.
    // Once: a second call gives none.
    QVector<CommandResult> Finish();

    struct Running;  // one of them under way

private:
    std::vector<std::unique_ptr<Running>> running_;
};
