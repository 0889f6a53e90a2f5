// The alert checks: the tools page's limits against one sample's reading.
#include <QtTest>
#include <cmath>
#include <limits>

#include "alertcheck.h"

// QTest::addColumn and QFETCH need these two types registered as metatypes before the data rows
// can carry them.
Q_DECLARE_METATYPE(RecorderSettings)
Q_DECLARE_METATYPE(SampleReading)

namespace {

// One GiB counted in KiB, the unit of freeCapacityKiB: 5 * kGiB is 5 GiB, which the expected texts
// show as 5GB.
constexpr uint64_t kGiB = 1024 * 1024;  // in KiB

// Settings from "Key=value" pairs; only the fields the checks read.
RecorderSettings Limits(const QStringList &pairs) {
    // Alerts are switched on; every field that no pair names keeps its default, so a row tests
    // only the limits it lists.
    RecorderSettings s;
    s.AlertsOn = true;
    // A misspelt key ends the run through qFatal instead of leaving a limit unset.
    for (const QString &pair : pairs) {
        // The key is what comes before the first '=' and the value all after it, so "Years=" gives
        // an empty text.
        const int at = pair.indexOf('=');
        const QString key = pair.left(at), value = pair.mid(at + 1);
        if (key == "Above")
            s.AboveText = value;
        else if (key == "Under")
            s.UnderText = value;
        else if (key == "Capacity")
            s.CapacityText = value;
        else if (key == "Health")
            s.HealthText = value;
        else if (key == "Years")
            s.LifeYearText = value;
        else if (key == "Days")
            s.LifeDayText = value;
        else if (key == "Baseline")
            s.BaselineErase = value;
        else
            qFatal("unknown key %s", qPrintable(key));
    }
    return s;
}

// A sample whose two reads succeeded; freeKiB 0 is the unknown capacity that the capacity check
// skips, and ownBaseline false marks the baseline as another drive's.
SampleReading Reading(int temperature, double health, uint64_t freeKiB = 0, int64_t increase = 0,
                      bool ownBaseline = true) {
    SampleReading r;
    r.identifyRead = r.smartRead = true;
    r.temperature = temperature;
    r.health = health;
    r.freeCapacityKiB = freeKiB;
    r.ownBaseline = ownBaseline;
    r.increase = increase;
    return r;
}

// A sample whose reads failed: by default both of them.
SampleReading Unreadable(uint64_t freeKiB = 0, bool identifyRead = false, bool smartRead = false) {
    // Temperature, health and increase keep their defaults; freeKiB is still set because the
    // capacity check runs on unreadable drives too.
    SampleReading r;
    r.identifyRead = identifyRead;
    r.smartRead = smartRead;
    r.freeCapacityKiB = freeKiB;
    return r;
}

// The line for two failed reads; when only one failed, the expected line names just that one.
const QString kNoIdentifyOrSmart = "Dut's IDENTIFY and S.M.A.R.T. data could not be read\n";

}  // namespace

class TestAlertCheck : public QObject {
    Q_OBJECT

private slots:
    // The limits are read in the C locale whatever the operator's locale is.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    // Each row gives the limits, the reading, the whole expected text (lines in a fixed order,
    // each ending in a newline) and whether the life check ran.
    void alertText_data() {
        QTest::addColumn<RecorderSettings>("settings");
        QTest::addColumn<SampleReading>("reading");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("lifeChecked");

        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Health comes before capacity in the text whatever order the pairs are given in.
        QTest::newRow("health and capacity, health first")
            << Limits({"Health=90", "Capacity=10"}) << Reading(38, 85.5, 5 * kGiB)
            << "Dut's Health is under 90(Current is 85.5)\n"
               "Dut's Free Capacity is under 10GB(Current is 5GB)\n"
            << false;
        QTest::newRow("under-temperature alone") << Limits({"Under=10"}) << Reading(5, 100)
                                                 << "Dut's Temperature is under 10(Current is 5)\n"
                                                 << false;
        // "abc" is compared as 0, so 1 degree is above it, but the message repeats the limit as
        // typed.
        QTest::newRow("above \"abc\" reads as 0")
            << Limits({"Above=abc"}) << Reading(1, 100)
            << "Dut's Temperature is above abc(Current is 1)\n"
            << false;
        // 0 degrees is not above a limit read as 0, so nothing fires.
        QTest::newRow("above \"abc\" at 0 degrees")
            << Limits({"Above=abc"}) << Reading(0, 100) << "" << false;
        // All three comparisons are strict: a reading equal to its limit gives no line.
        QTest::newRow("a limit equal to the reading does not fire")
            << Limits({"Above=38", "Under=38", "Health=85.5"}) << Reading(38, 85.5) << "" << false;
        // The C locale reads 2e1 as 20 and 38.5 with a decimal point, though the default locale is
        // German.
        QTest::newRow("C-locale numbers: 2e1 and 38.5")
            << Limits({"Above=2e1", "Under=38.5"}) << Reading(38, 100)
            << "Dut's Temperature is above 2e1(Current is 38)\n"
               "Dut's Temperature is under 38.5(Current is 38)\n"
            << false;
        // The German default would read "38,5" as 38.5; the row expects no under-temperature line.
        QTest::newRow("a decimal comma is not a number")
            << Limits({"Under=38,5"}) << Reading(38, 100) << "" << false;
        // The expected text keeps the minus sign of -10/3 and shows six significant digits.
        QTest::newRow("negative health keeps its sign")
            << Limits({"Health=0"}) << Reading(38, -10.0 / 3)
            << "Dut's Health is under 0(Current is -3.33333)\n"
            << false;
        // A NaN health gives no line although a limit of 90 is set.
        QTest::newRow("undefined health never fires")
            << Limits({"Health=90"}) << Reading(38, nan) << "" << false;
        QTest::newRow("capacity 10 against 10.5 GiB")
            << Limits({"Capacity=10"}) << Reading(38, 100, 10 * kGiB + kGiB / 2) << "" << false;
        // 9.99 GiB truncates to 10475274 KiB; the text shows whole GB cut down, 9GB, not 10.
        QTest::newRow("capacity 10 against 9.99 GiB")
            << Limits({"Capacity=10"}) << Reading(38, 100, uint64_t(9.99 * kGiB))
            << "Dut's Free Capacity is under 10GB(Current is 9GB)\n"
            << false;
        // 0 KiB free counts as unknown, so the limit of 10 stays quiet although 0 is under it.
        QTest::newRow("capacity unknown is skipped")
            << Limits({"Capacity=10"}) << Reading(38, 100, 0) << "" << false;
        // lifeChecked is true, and the limit is shown in days: one year is 365.
        QTest::newRow("life: 1 year against an increase of 10")
            << Limits({"Years=1", "Baseline=990"}) << Reading(38, 66, 0, 10)
            << "Dut's Life is under 365 days(Current is 300days)\n"
            << true;
        // The life check runs, but an increase of 0 gives no line.
        QTest::newRow("life: 1 year against an increase of 0")
            << Limits({"Years=1", "Baseline=1000"}) << Reading(38, 66, 0, 0) << "" << true;
        // Days alone make a life limit, and a baseline of 0 still counts as set.
        QTest::newRow("life: days alone")
            << Limits({"Days=400", "Baseline=0"}) << Reading(38, 66, 0, 10)
            << "Dut's Life is under 400 days(Current is 300days)\n"
            << true;
        // Empty year and day texts leave no limit, so the check does not run.
        QTest::newRow("life: empty texts turn it off")
            << Limits({"Years=", "Days=", "Baseline=0"}) << Reading(38, 66, 0, 10) << "" << false;
        // A year text that is not an integer turns the life check off rather than being rounded.
        QTest::newRow("life: 1.5 years is no integer")
            << Limits({"Years=1.5", "Baseline=0"}) << Reading(38, 66, 0, 10) << "" << false;
        // Without a baseline there is no life check, even with years set.
        QTest::newRow("life: no baseline")
            << Limits({"Years=1"}) << Reading(38, 66, 0, 10) << "" << false;
        // A baseline that is not the drive's own keeps the life check off too.
        QTest::newRow("life: another drive's baseline")
            << Limits({"Years=1", "Baseline=0"}) << Reading(38, 66, 0, 10, false) << "" << false;
        // Lines come in the order above, under, health, capacity, life; at 40 degrees both
        // temperature limits fire, and 10 years show as 3650 days.
        QTest::newRow("all five, in order") << Limits({"Above=30", "Under=50", "Health=90",
                                                       "Capacity=10", "Years=10", "Baseline=0"})
                                            << Reading(40, 85.5, 5 * kGiB, 3001)
                                            << "Dut's Temperature is above 30(Current is 40)\n"
                                               "Dut's Temperature is under 50(Current is 40)\n"
                                               "Dut's Health is under 90(Current is 85.5)\n"
                                               "Dut's Free Capacity is under 10GB(Current is 5GB)\n"
                                               "Dut's Life is under 3650 days(Current is 0days)\n"
                                            << true;

        // Each limit at the reading does not fire; one step past it does.
        QTest::newRow("above: one degree over")
            << Limits({"Above=38"}) << Reading(39, 100)
            << "Dut's Temperature is above 38(Current is 39)\n" << false;
        QTest::newRow("under: one degree under")
            << Limits({"Under=38"}) << Reading(37, 100)
            << "Dut's Temperature is under 38(Current is 37)\n" << false;
        // One hundredth under 85.5 fires and prints 85.49 unrounded.
        QTest::newRow("health: a hundredth under")
            << Limits({"Health=85.5"}) << Reading(38, 85.49)
            << "Dut's Health is under 85.5(Current is 85.49)\n" << false;
        QTest::newRow("capacity: exactly the limit free")
            << Limits({"Capacity=10"}) << Reading(38, 100, 10 * kGiB) << "" << false;
        // One KiB short of 10 GiB fires, and the whole-GB figure in the text drops to 9GB.
        QTest::newRow("capacity: one KiB under the limit")
            << Limits({"Capacity=10"}) << Reading(38, 100, 10 * kGiB - 1)
            << "Dut's Free Capacity is under 10GB(Current is 9GB)\n" << false;
        // S, the 300 days in the text, equal to the limit D gives no line, though the check ran.
        QTest::newRow("life: D equal to S")
            << Limits({"Days=300", "Baseline=0"}) << Reading(38, 66, 0, 10) << "" << true;
        QTest::newRow("life: S one day over D")
            << Limits({"Days=301", "Baseline=0"}) << Reading(38, 66, 0, 10)
            << "Dut's Life is under 301 days(Current is 300days)\n" << true;

        // A drive that could not be read has no figures: one line says so, and names
        // what failed.
        QTest::newRow("unreadable, limits set")
            << Limits({"Under=10", "Health=90", "Years=1", "Baseline=0"}) << Unreadable()
            << kNoIdentifyOrSmart << false;
        // The unreadable line appears even when life is the only drive limit, and lifeChecked
        // stays false.
        QTest::newRow("unreadable, life limit only")
            << Limits({"Years=1", "Baseline=0"}) << Unreadable() << kNoIdentifyOrSmart << false;
        // Capacity needs no drive read, so its line follows the unreadable line.
        QTest::newRow("unreadable, capacity still checked")
            << Limits({"Health=90", "Capacity=10"}) << Unreadable(5 * kGiB)
            << kNoIdentifyOrSmart + "Dut's Free Capacity is under 10GB(Current is 5GB)\n"
            << false;
        // identifyRead false with smartRead true: only IDENTIFY is named.
        QTest::newRow("IDENTIFY alone failed")
            << Limits({"Under=10", "Years=1", "Baseline=0"}) << Unreadable(0, false, true)
            << "Dut's IDENTIFY data could not be read\n" << false;
        QTest::newRow("S.M.A.R.T. data alone failed")
            << Limits({"Under=10", "Years=1", "Baseline=0"}) << Unreadable(0, true, false)
            << "Dut's S.M.A.R.T. data could not be read\n" << false;
        // With only a capacity limit, a failed read adds no line, and 50 GiB free is above 10.
        QTest::newRow("unreadable, no drive limit set")
            << Limits({"Capacity=10"}) << Unreadable(50 * kGiB) << "" << false;
    }
    void alertText() {
        QFETCH(RecorderSettings, settings);
        QFETCH(SampleReading, reading);
        QFETCH(QString, text);
        QFETCH(bool, lifeChecked);
        // text and lifeChecked are compared apart, so a row can show that life was checked without
        // firing.
        const AlertCheck check = CheckAlerts(settings, reading);
        QCOMPARE(check.text, text);
        QCOMPARE(check.lifeChecked, lifeChecked);
    }

    // Fahrenheit is C * 9 / 5 + 32 cut to an integer: 38 gives 100.4, kept as 100; 255 gives 491.
    void temperatureUnit_data() {
        QTest::addColumn<int>("celsius");
        QTest::addColumn<int>("fahrenheit");
        QTest::newRow("25") << 25 << 77;
        QTest::newRow("absent attribute") << 0 << 32;
        QTest::newRow("38 truncates 100.4") << 38 << 100;
        QTest::newRow("1 truncates 33.8") << 1 << 33;
        QTest::newRow("largest raw byte") << 255 << 491;
    }
    void temperatureUnit() {
        QFETCH(int, celsius);
        QFETCH(int, fahrenheit);
        // With the flag true the Celsius value comes back unchanged.
        QCOMPARE(TemperatureInUnit(celsius, true), celsius);
        QCOMPARE(TemperatureInUnit(celsius, false), fahrenheit);
    }

    void lifeLimitDays() {
        RecorderSettings s;
        // Default settings have no life limit: 0 days.
        QCOMPARE(LifeLimitDays(s), int64_t(0));
        s.LifeYearText = "2";
        s.LifeDayText = "10";
        // Each year counts 365 days: 2 * 365 + 10 = 740.
        QCOMPARE(LifeLimitDays(s), int64_t(740));
        s.LifeDayText = "abc";
        // A day text that is not a number adds nothing, leaving 2 * 365 = 730.
        QCOMPARE(LifeLimitDays(s), int64_t(730));
        // Far past any drive's life: saturated, not wrapped.
        s.LifeYearText = "9000000000000000000";
        s.LifeDayText = "9000000000000000000";
        QCOMPARE(LifeLimitDays(s), std::numeric_limits<int64_t>::max());
        s.LifeYearText = "-9000000000000000000";
        s.LifeDayText = "-1";
        // The negative side clamps the same way, at the int64_t minimum.
        QCOMPARE(LifeLimitDays(s), std::numeric_limits<int64_t>::min());
    }
};

// A QCoreApplication is enough: none of these checks builds a widget.
QTEST_GUILESS_MAIN(TestAlertCheck)
#include "test_alertcheck.moc"
