// Runs external commands and hands back what they printed.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include "externalcommand.h"

// Commands started side by side at once, with the finish timeout, their outputs taken
// later: Take() waits for them as CommandRunner::RunTogether does.
class PendingOutputs {
public:
    explicit PendingOutputs(const QVector<ExternalCommand> &commands);
    // Their outputs in their order; once: a second call gives none.
    QStringList Take();

private:
    QVector<ExternalCommand> commands_;
    StartedCommands started_;
};

class CommandRunner {
public:
    // Starts the program, waits for it up to the finish timeout and returns its
    // standard output (CommandOutputText), at most its first kKeptOutputBytes. A program
    // still running then is killed with everything it started; what it wrote so far is
    // returned. Exit status, standard error and a failure to start are not examined: a
    // program that cannot start gives "".
    QString Run(const QString &program, const QStringList &arguments);
    // The same for all the commands at once, side by side; their outputs in their order.
    QStringList RunTogether(const QVector<ExternalCommand> &commands);

    // kCommandLimitMs (30 seconds) unless shortened; msecs <= 0 restores it. The program
    // never shortens it.
    static void SetFinishTimeout(int msecs);
    static int FinishTimeout();
};
