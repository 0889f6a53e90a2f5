/*
 * Runs a batch of external commands side by side through StartedCommands, waits up to a shared
 * finish timeout, and turns each output into text.
 */
#include "commandrunner.h"

#include <QtDebug>

namespace {

// Read when a PendingOutputs is built, so a change affects only batches started later.
int gFinishTimeoutMs = kCommandLimitMs;

}  // namespace

void CommandRunner::SetFinishTimeout(int msecs) {
    // Zero or a negative value restores kCommandLimitMs.
    gFinishTimeoutMs = msecs > 0 ? msecs : kCommandLimitMs;
}

int CommandRunner::FinishTimeout() {
    return gFinishTimeoutMs;
}

QString CommandRunner::Run(const QString &program, const QStringList &arguments) {
    // value(0) gives "" when no output comes back.
    return RunTogether({{program, arguments}}).value(0);
}

QStringList CommandRunner::RunTogether(const QVector<ExternalCommand> &commands) {
    return PendingOutputs(commands).Take();
}

PendingOutputs::PendingOutputs(const QVector<ExternalCommand> &commands)
    : commands_(commands), started_(commands, gFinishTimeoutMs) {}

QStringList PendingOutputs::Take() {
    const QVector<CommandResult> results = started_.Finish();
    QStringList outputs;
    for (int i = 0; i < results.size(); ++i) {
        // A command that outlived the kill is reported, and its partial output is still returned.
        if (results[i].leftBehind)
            qWarning().noquote() << "command still running after kill, left behind:"
                                 << commands_[i].program
                                 << commands_[i].arguments.join(QLatin1Char(' '));
        outputs << CommandOutputText(results[i].output);
    }
    return outputs;
}
