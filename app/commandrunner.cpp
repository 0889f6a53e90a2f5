#include "commandrunner.h"

#include <QtDebug>

#include "externalcommand.h"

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
    const CommandResult result = RunCommandBlocking({program, arguments}, gFinishTimeoutMs);
    if (result.leftBehind)
        qWarning().noquote() << "command still running after kill, left behind:" << program
                             << arguments.join(QLatin1Char(' '));
    return CommandOutputText(result.output);
}
