/*
 * Derives wear figures from SMART and IDENTIFY blocks and formats a health percentage for the
 * page, the history and the alerts. Health is 100 minus the erase count as a percentage of a rated
 * count. A non-finite result means undefined, and each formatter tests for that before anything
 * else.
 */
#include "healthrules.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <cmath>
#include <limits>

#include "drivereads.h"
#include "driverules.h"

namespace {

// Attribute numbers and entry offsets behind the wear figures.
constexpr unsigned char kPowerOnHours = 9;
constexpr unsigned char kPowerCycles = 12;
constexpr unsigned char kSmiEraseCount = 167;
constexpr unsigned char kSmiRatedErase = 168;
constexpr unsigned char kPhisonEraseCount = 173;
constexpr int kRawByte0 = 5;
constexpr int kRawByte2 = 7;

}  // namespace

const char kUndefinedHealthText[] = "N/A";

QString FirmwareRevision(const IdentifyData *identify) {
    if (!identify) return QString();
    return PrintIdentify(identify->field(identify::kFirmwareWord), identify::kFirmwareWords);
}

WearFigures GetWearFigures(const SMARTData *smart, const QString &firmwareRevision) {
    WearFigures f;
    if (!smart) return f;
    const FirmwareFamily family = GetFirmwareFamily(firmwareRevision);
    const SMARTData &d = *smart;

    // S8F passes 2 as the last argument where every other family passes 4.
    f.powerOnHours =
        GetSMARTValue(d, kPowerOnHours, kRawByte0, family == FirmwareFamily::S8F ? 2 : 4);
    f.powerCycles = GetSMARTValue(d, kPowerCycles, kRawByte0, 4);

    // Each family divides by kRatedEraseCycles except the last case, which takes a count read from
    // the drive and may get 0.
    double rated = kRatedEraseCycles;
    switch (family) {
    case FirmwareFamily::S8F:
    case FirmwareFamily::SAF:
        f.erase = GetSMARTValue(d, kPhisonEraseCount, kRawByte2, 2);
        break;
    case FirmwareFamily::S9F:
        f.erase = GetSMARTValue(d, kPhisonEraseCount, kRawByte0, 2);
        break;
    case FirmwareFamily::SBF:
        f.erase = GetSMARTValue(d, kSmiEraseCount, kRawByte0, 4);
        // A zero from attribute 167 falls back to attribute 173 at raw byte 2, read the same way
        // as for S8F and SAF.
        if (f.erase == 0) f.erase = GetSMARTValue(d, kPhisonEraseCount, kRawByte2, 2);
        break;
    case FirmwareFamily::SiliconMotion:
        f.erase = GetSMARTValue(d, kSmiEraseCount, kRawByte0, 4);
        rated = static_cast<double>(GetSMARTValue(d, kSmiRatedErase, kRawByte0, 4));
        break;
    }
    // Example: erase 1000 of 3000 gives 66.6667 and erase 3300 gives -10. A rated count of 0 gives
    // NaN for erase 0 and minus infinity otherwise.
    f.health = 100.0 - static_cast<double>(f.erase) / rated * 100.0;
    return f;
}

bool IsHealthDefined(double health) {
    return std::isfinite(health);
}

QString HealthNumberText(double health) {
    if (!IsHealthDefined(health)) return QString();
    return QString::number(health, 'g', 6);
}

QString HealthPageText(double health) {
    if (!IsHealthDefined(health)) return QString::fromLatin1(kUndefinedHealthText);
    if (health < 0) return QStringLiteral("0");
    return HealthNumberText(health);
}

// NaN fails every comparison, so an undefined health lands in the last band.
const char *HealthColour(double health) {
    if (health > 80) return "#03508D";
    if (health > 60) return "#5FA1CE";
    if (health > 40) return "#AAC6DF";
    if (health > 20) return "#DAA2A4";
    return "#c12000";
}

int HealthBarValue(double health) {
    if (!IsHealthDefined(health) || health < 0) return 0;
    return static_cast<int>(health);
}

int64_t EraseIncrease(uint64_t erase, const QString &baselineErase) {
    bool ok = false;
    int64_t baseline = baselineErase.toLongLong(&ok);
    if (!ok) baseline = 0;
    // Only the low 32 bits count. Example: erase 1200 with baseline "1000" gives 200; with a
    // baseline that is not a number, it gives 1200.
    const int64_t e = static_cast<int64_t>(erase & 0xFFFFFFFFu);
    int64_t increase = 0;
    if (__builtin_sub_overflow(e, baseline, &increase))
        increase = baseline < 0 ? std::numeric_limits<int64_t>::max()
                                : std::numeric_limits<int64_t>::min();
    return increase;
}

int LifespanDays(int64_t increase) {
    // Example: an increase of 200 gives 3000 / 200 = 15 days, and any increase above 3000 gives 0.
    if (increase <= 0) return kRatedEraseCycles;
    return static_cast<int>(kRatedEraseCycles / increase);
}

QByteArray HistoryRow(const QDateTime &when, const QString &health, const QString &erase) {
    // The C locale: the system's may write other digits.
    const QLocale c = QLocale::c();
    const QString row = QStringList{c.toString(when, "yyyy"), c.toString(when, "MM"),
                                    c.toString(when, "dd"), c.toString(when, "HH:mm"), health, erase}
                            .join(',');
    return (row + '\n').toLatin1();
}
