/*
 * Builds the hdparm command lines of the secure erase and runs the frozen check. The set-password,
 * erase and disable commands share one argument shape, ending in the password and the drive, with
 * a label that leaves the password out. The erase is run by the timing command, and FindHdparm
 * supplies the path both use. The time limits are kept in one file-wide EraseTimings, which
 * RunFrozenCheck reads and SetEraseTimings replaces.
 */
#include "erasecommands.h"

#include <QDir>
#include <QRandomGenerator>
#include <QStandardPaths>

namespace {

const char kHdparm[] = "hdparm";
const char kTiming[] = "time";
const char kUserPassword[] = "--user-master";
const char kUser[] = "u";

// Starts with EraseTimings' defaults; a change through SetEraseTimings holds for every command
// started after it.
EraseTimings gTimings;

// "hdparm --security-erase /dev/sdc": the operation and the drive, no password.
QString HdparmLabel(const char *operation, const QString &devicePath) {
    return QStringList{kHdparm, operation, devicePath}.join(QLatin1Char(' '));
}

ExternalCommand SecurityCommand(const char *operation, const QString &password,
                                const QString &devicePath, const QString &hdparm) {
    return {hdparm,
            {kUserPassword, kUser, operation, password, devicePath},
            HdparmLabel(operation, devicePath)};
}

}  // namespace

const char kNotFrozenMarker[] = "not\tfrozen";

ExternalCommand FrozenCheckCommand(const QString &devicePath) {
    // Always runs the bare name found on PATH, and sets no label.
    return {kHdparm, {"-I", devicePath}};
}

ExternalCommand SetPasswordCommand(const QString &password, const QString &devicePath,
                                   const QString &hdparm) {
    return SecurityCommand("--security-set-pass", password, devicePath, hdparm);
}

ExternalCommand SecurityEraseCommand(const QString &password, const QString &devicePath,
                                     const QString &hdparm) {
    ExternalCommand timed = SecurityCommand("--security-erase", password, devicePath, hdparm);
    // The hdparm program becomes the first argument of time, and the label stays unchanged, so
    // reports still name the hdparm operation.
    timed.arguments.prepend(timed.program);
    timed.program = kTiming;
    return timed;
}

ExternalCommand SecurityDisableCommand(const QString &password, const QString &devicePath,
                                       const QString &hdparm) {
    return SecurityCommand("--security-disable", password, devicePath, hdparm);
}

QString FindHdparm() {
    QStringList folders;
    for (const QString &folder :
         QString::fromLocal8Bit(qgetenv("PATH")).split(QDir::listSeparator()))
        if (QDir::isAbsolutePath(folder)) folders << folder;
    // No folders would make the search fall back to PATH as it is.
    if (folders.isEmpty()) return kHdparm;
    const QString found = QStandardPaths::findExecutable(kHdparm, folders);
    // When no folder holds it, the bare name is left to the PATH lookup of whichever program runs
    // it.
    return found.isEmpty() ? QString(kHdparm) : found;
}

bool ReportsNotFrozen(const QString &report) {
    return report.contains(QLatin1String(kNotFrozenMarker), Qt::CaseSensitive);
}

QString DrawErasePassword() {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // The count is 52, because sizeof also counts the terminating null, which must never be drawn.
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
    // Only the output text is returned, not the outcome, so the caller judges the run by the
    // marker alone.
    return CommandOutputText(result.output);
}

const EraseTimings &CurrentEraseTimings() {
    return gTimings;
}

void SetEraseTimings(const EraseTimings &timings) {
    gTimings = timings;
}
