#include "erasecommands.h"

#include <QRandomGenerator>

namespace {

const char kHdparm[] = "hdparm";
const char kTiming[] = "time";
const char kUserPassword[] = "--user-master";
const char kUser[] = "u";

EraseTimings gTimings;

// "hdparm --security-erase /dev/sdc": the operation and the drive, no password.
QString HdparmLabel(const char *operation, const QString &devicePath) {
    return QStringList{kHdparm, operation, devicePath}.join(QLatin1Char(' '));
}

ExternalCommand SecurityCommand(const char *operation, const QString &password,
                                const QString &devicePath) {
    return {kHdparm,
            {kUserPassword, kUser, operation, password, devicePath},
            HdparmLabel(operation, devicePath)};
}

}  // namespace

const char kNotFrozenMarker[] = "not\tfrozen";

ExternalCommand FrozenCheckCommand(const QString &devicePath) {
    return {kHdparm, {"-I", devicePath}};
}

ExternalCommand SetPasswordCommand(const QString &password, const QString &devicePath) {
    return SecurityCommand("--security-set-pass", password, devicePath);
}

ExternalCommand SecurityEraseCommand(const QString &password, const QString &devicePath) {
    ExternalCommand hdparm = SecurityCommand("--security-erase", password, devicePath);
    hdparm.arguments.prepend(hdparm.program);
    hdparm.program = kTiming;
    return hdparm;
}

ExternalCommand SecurityDisableCommand(const QString &password, const QString &devicePath) {
    return SecurityCommand("--security-disable", password, devicePath);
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
