/*
 * Builds a drive's own file names from its IDENTIFY model and serial, passing both through
 * SafeNamePart so that neither can add a directory or end the name early.
 */
#include "drivefiles.h"

#include "drivereads.h"
#include "driverules.h"

namespace {

constexpr int kTextMode = 0;

QString DriveFileName(const QString &model, const QString &serial, const char *suffix) {
    return "./" + SafeNamePart(model) + "_" + SafeNamePart(serial) + QLatin1String(suffix);
}

}  // namespace

QString SafeNamePart(QString field) {
    for (QChar &c : field) {
        if (c == QLatin1Char('/') || c == QChar(0)) c = QLatin1Char('_');
    }
    return field;
}

HealthFileNames GetHealthFileNames(const IdentifyData *identify) {
    const DriveIdentity id = identify ? IdentityOf(*identify) : DriveIdentity();
    return {DriveFileName(id.model, id.serial, "_Health.csv"),
            DriveFileName(id.model, id.serial, "_Health.ini")};
}

QString GetToolsIniPath(const IdentifyData *identify) {
    if (!identify) return QString();
    const QString model =
        PrintIdentify(identify->field(identify::kModelWord), identify::kModelWords, kTextMode);
    const QString serial =
        PrintIdentify(identify->field(identify::kSerialWord), identify::kSerialWords, kTextMode);
    return DriveFileName(model, serial, "_tools.ini");
}
