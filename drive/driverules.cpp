/*
 * Recognizes the maker's drives by model prefix, sorts firmware revisions into families, and tells
 * whether the drive at a path is still the one seen before, all from IDENTIFY text that
 * PrintIdentify decodes. The served test reads the whole model field with zero bytes kept, while
 * identities cut model and serial at their first zero byte.
 */
#include "driverules.h"

#include "drivereads.h"

bool IsServedModel(const QString &model) {
    static const char *const kServedCodes[] = {"ZPK", "ZPL", "ZPN"};
    for (const char *code : kServedCodes) {
        // The match is case-sensitive and only at the start, so "zpk..." or "XZPK..." is not
        // served.
        if (model.startsWith(QLatin1String(code), Qt::CaseSensitive)) return true;
    }
    return false;
}

bool IsServedDrive(const IdentifyData *identify) {
    if (!identify) return false;
    return IsServedModel(PrintIdentify(identify->field(identify::kModelWord),
                                       identify::kModelWords, 0));
}

FirmwareFamily GetFirmwareFamily(const QString &firmwareRevision) {
    // The order of the codes decides, not where they stand in the text.
    static const struct {
        const char *code;
        FirmwareFamily family;
    } kFamilies[] = {{"S8F", FirmwareFamily::S8F},
                     {"S9F", FirmwareFamily::S9F},
                     {"SAF", FirmwareFamily::SAF},
                     {"SBF", FirmwareFamily::SBF}};
    for (const auto &f : kFamilies) {
        if (firmwareRevision.contains(QLatin1String(f.code), Qt::CaseSensitive)) return f.family;
    }
    return FirmwareFamily::SiliconMotion;
}

DriveIdentity IdentityOf(const IdentifyData &identify) {
    return {PrintIdentify(identify.field(identify::kModelWord), identify::kModelWords),
            PrintIdentify(identify.field(identify::kSerialWord), identify::kSerialWords)};
}

bool IsSameDrive(const DriveIdentity &known, const IdentifyData *now) {
    if (!now) return false;
    const DriveIdentity found = IdentityOf(*now);
    return found.model == known.model && found.serial == known.serial;
}
