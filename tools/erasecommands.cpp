#include "erasecommands.h"

#include <QRandomGenerator>

namespace {

const char kHdparm[] = "hdparm";
const char kTiming[] = "time";
const char kUserPassword[] = "--user-master";
const char kUser[] = "u";

EraseTimings gTimings;

}  // namespace

const char kNotFrozenMarker[] = "not\tfrozen";

ExternalCommand FrozenCheckCommand(const QString &devicePath) {
    return {kHdparm, {"-I", devicePath}};
}

ExternalCommand SetPasswordCommand(const QString &password, const QString &devicePath) {
    return {kHdparm, {kUserPassword, kUser, "--security-set-pass", password, devicePath}};
}

ExternalCommand SecurityEraseCommand(const QString &password, const QString &devicePath) {
    return {kTiming, {kHdparm, kUserPassword, kUser, "--security-erase", password, devicePath}};
}

ExternalCommand SecurityDisableCommand(const QString &password, const QString &devicePath) {
    return {kHdparm, {kUserPassword, kUser, "--security-disable", password, devicePath}};
}

bool ReportsNotFrozen(const QString &report) {
    return report.contains(QLatin1String(kNotFrozenMarker), Qt::CaseSensitive);
}

QString DrawErasePassword() {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    constexpr int kLetterCount = sizeof(kLetters) - 1;
    QString password;
    for (int i = 0; i < 4; ++i)
        password += QLatin1Char(kLetters[QRandomGenerator::system()->bounded(kLetterCount)]);
    return password;
}

QString RunFrozenCheck(const QString &devicePath) {
    if (devicePath.isEmpty()) return QString();
    const CommandResult result =
        RunCommandBlocking(FrozenCheckCommand(devicePath), gTimings.commandLimitMs);
    return CommandOutputText(result.output);
}

const EraseTimings &CurrentEraseTimings() {
    return gTimings;
}

void SetEraseTimings(const EraseTimings &timings) {
    gTimings = timings;
}
