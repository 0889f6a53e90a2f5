// Runs external commands one at a time and hands back what they printed.
#pragma once

#include <QString>
#include <QStringList>

class CommandRunner {
public:
    // Starts the program, waits for it up to the finish timeout and returns its
    // standard output (CommandOutputText). A program still running then is killed with
    // everything it started; what it wrote so far is returned. Exit status, standard error and a failure
    // to start are not examined: a program that cannot start gives "".
    QString Run(const QString &program, const QStringList &arguments);

    // kCommandLimitMs (30 seconds) unless shortened; msecs <= 0 restores it. The program
    // never shortens it.
    static void SetFinishTimeout(int msecs);
    static int FinishTimeout();
};
