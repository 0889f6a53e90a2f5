#include "commandrunner.h"

#include <QtDebug>


namespace {

int gFinishTimeoutMs = kCommandLimitMs;

}  // namespace

void CommandRunner::SetFinishTimeout(int msecs) {
    gFinishTimeoutMs = msecs > 0 ? msecs : kCommandLimitMs;
}

int CommandRunner::FinishTimeout() {
    return gFinishTimeoutMs;
}

QString CommandRunner::Run(const QString &program, const QStringList &arguments) {
    return RunTogether({{program, arguments}}).value(0);
}

QStringList CommandRunner::RunTogether(const QVector<ExternalCommand> &commands) {
    const QVector<CommandResult> results = RunCommandsBlocking(commands, gFinishTimeoutMs);
    QStringList outputs;
    for (int i = 0; i < results.size(); ++i) {
        if (results[i].leftBehind)
            qWarning().noquote() << "command still running after kill, left behind:"
                                 << commands[i].program
                                 << commands[i].arguments.join(QLatin1Char(' '));
        outputs << CommandOutputText(results[i].output);
    }
    return outputs;
}
