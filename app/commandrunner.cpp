#include "commandrunner.h"

#include <QProcess>
#include <QtDebug>

#include "machinedetails.h"

namespace {

constexpr int kDefaultFinishTimeoutMs = 30000;
// A killed process normally ends at once; one that does not is stuck in the kernel.
constexpr int kKillWaitMs = 1000;

int gFinishTimeoutMs = kDefaultFinishTimeoutMs;

}  // namespace

CommandRunner::CommandRunner() : process_(new QProcess) {}

CommandRunner::~CommandRunner() = default;

void CommandRunner::SetFinishTimeout(int msecs) {
    gFinishTimeoutMs = msecs > 0 ? msecs : kDefaultFinishTimeoutMs;
}

int CommandRunner::FinishTimeout() {
    return gFinishTimeoutMs;
}

QString CommandRunner::Run(const QString &program, const QStringList &arguments) {
    process_->start(program, arguments);
    process_->waitForFinished(gFinishTimeoutMs);
    QByteArray output = process_->readAllStandardOutput();

    // QProcess::close() would wait for the end without limit.
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(kKillWaitMs);
        output += process_->readAllStandardOutput();
        if (process_->state() != QProcess::NotRunning) {
            qWarning().noquote() << "command still running after kill, left behind:" << program
                                 << arguments.join(QLatin1Char(' '));
            Abandon();
            return CommandOutputText(output);
        }
    }
    process_->close();
    return CommandOutputText(output);
}

// The process object lives on until its process ends at last, then deletes
// itself; the next command gets a fresh one.
void CommandRunner::Abandon() {
    QProcess *left = process_.release();
    QObject::connect(left, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), left,
                     &QObject::deleteLater);
    process_.reset(new QProcess);
}
