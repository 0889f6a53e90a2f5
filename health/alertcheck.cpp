/*
 * Turns one sample's reading and the tools page's limit texts into alert lines. CheckAlerts runs
 * the temperature, health, free capacity and life checks in that order and appends a line for each
 * check that fires. Limit texts become numbers through LimitValue and LifeLimitDays, where empty
 * or non-numeric text counts as 0. When either block did not come back, one UnreadableAlertLine
 * takes the place of the temperature, health and life checks, while the capacity check still runs.
 */
#include "alertcheck.h"

#include <limits>

#include "healthrules.h"

namespace {

constexpr int kDaysPerYear = 365;
constexpr double kKiBPerGiB = 1024.0 * 1024.0;
constexpr uint64_t kKiBPerGiBWhole = 1024 * 1024;

int64_t IntegerOrZero(const QString &text) {
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return ok ? value : 0;
}

// The sign of the operand picks the bound: years of 2^62 times 365 overflows and gives INT64_MAX.
int64_t Saturated(bool overflowed, int64_t value, bool negative) {
    if (!overflowed) return value;
    return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

QString TemperatureLine(const char *what, const QString &limit, int temperature) {
    return QLatin1String(what) + limit + "(Current is " + QString::number(temperature) + ")\n";
}

}  // namespace

QString UnreadableAlertLine(const SampleReading &r) {
    if (r.readable()) return {};
    const char *what = !r.identifyRead && !r.smartRead ? "IDENTIFY and S.M.A.R.T."
                       : !r.identifyRead               ? "IDENTIFY"
                                                       : "S.M.A.R.T.";
    return QStringLiteral("Dut's ") + QLatin1String(what) + " data could not be read\n";
}

int TemperatureInUnit(int celsius, bool celsiusUnit) {
    if (celsiusUnit) return celsius;
    // E.g. 25 gives 77, and -1 gives 30.2, truncated to 30.
    return static_cast<int>(celsius * 1.8 + 32);
}

double LimitValue(const QString &text) {
    bool ok = false;
    const double value = text.toDouble(&ok);  // always the C locale
    return ok ? value : 0;
}

// E.g. "2" years and "10" days give 740; "x" and "10" give 10.
int64_t LifeLimitDays(const RecorderSettings &settings) {
    const int64_t years = IntegerOrZero(settings.LifeYearText);
    const int64_t days = IntegerOrZero(settings.LifeDayText);
    int64_t yearDays = 0;
    const bool yearsOverflow = __builtin_mul_overflow(years, kDaysPerYear, &yearDays);
    yearDays = Saturated(yearsOverflow, yearDays, years < 0);
    int64_t total = 0;
    const bool totalOverflow = __builtin_add_overflow(yearDays, days, &total);
    // A sum can overflow only when both operands have the same sign, so the sign of days picks the
    // right bound.
    return Saturated(totalOverflow, total, days < 0);
}

AlertCheck CheckAlerts(const RecorderSettings &s, const SampleReading &r) {
    AlertCheck check;
    QString &text = check.text;
    const int64_t lifeLimit = LifeLimitDays(s);
    // A limit of 0 days, or no baseline erase text, turns the life check off entirely.
    const bool lifeLimitSet = lifeLimit != 0 && !s.BaselineErase.isEmpty();

    if (!r.readable()) {
        // No figure to compare: say so once, where the drive's own checks would stand.
        if (!s.AboveText.isEmpty() || !s.UnderText.isEmpty() || !s.HealthText.isEmpty() ||
            lifeLimitSet)
            text += UnreadableAlertLine(r);
    } else {
        // Both temperature comparisons are strict: a reading equal to the limit fires neither
        // line.
        if (!s.AboveText.isEmpty() && r.temperature > LimitValue(s.AboveText))
            text += TemperatureLine("Dut's Temperature is above ", s.AboveText, r.temperature);
        if (!s.UnderText.isEmpty() && LimitValue(s.UnderText) > r.temperature)
            text += TemperatureLine("Dut's Temperature is under ", s.UnderText, r.temperature);
        // An undefined health compares false: no figure, no alert.
        if (!s.HealthText.isEmpty() && IsHealthDefined(r.health) &&
            LimitValue(s.HealthText) > r.health)
            text += "Dut's Health is under " + s.HealthText + "(Current is " +
                    HealthNumberText(r.health) + ")\n";
    }

    // Runs even when the blocks were unreadable. The limit in GB times 1048576 is compared with
    // KiB, and the shown figure is truncated, e.g. 1572864 KiB shows as 1GB.
    if (!s.CapacityText.isEmpty() && r.freeCapacityKiB != 0 &&
        LimitValue(s.CapacityText) * kKiBPerGiB > static_cast<double>(r.freeCapacityKiB))
        text += "Dut's Free Capacity is under " + s.CapacityText + "GB(Current is " +
                QString::number(r.freeCapacityKiB / kKiBPerGiBWhole) + "GB)\n";

    if (r.readable() && r.ownBaseline && lifeLimitSet) {
        // Set whenever the check runs, even when no line is added.
        check.lifeChecked = true;
        const int days = LifespanDays(r.increase);
        if (days < lifeLimit)
            text += "Dut's Life is under " + QString::number(lifeLimit) + " days(Current is " +
                    QString::number(days) + "days)\n";
    }
    return check;
}
