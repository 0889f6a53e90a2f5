// Wear figures, health texts, lifespan, per-drive file names and the settings line format.
#include <QtTest>
#include <cmath>
#include <limits>

#include "drivefiles.h"
#include "fakedrive.h"
#include "healthrules.h"
#include "plainfile.h"
#include "settingslines.h"

// Registers WearFigures with Qt's meta-type system so that it can be held in a QVariant.
Q_DECLARE_METATYPE(WearFigures)

class TestHealthRules : public QObject {
    Q_OBJECT

private slots:
    // Each attribute column holds six raw bytes read low byte first, and an empty column means the
    // attribute is absent. For S8F, the hour bytes 10 00 give 16, while S9F reads 10 00 01 00 as
    // 65552. Attribute 173 is read from byte 2 for S8F and SAF, so ..e8 03 gives 1000, and from
    // byte 0 for S9F, so dc 05 gives 1500. Phison health is 100 - E/3000*100, so 1500 gives 50.
    void wearFigures_data() {
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QByteArray>("attr9");    // raw bytes 0-5 of attribute 9
        QTest::addColumn<QByteArray>("attr167");  // raw bytes 0-5 of attribute 167
        QTest::addColumn<QByteArray>("attr168");
        QTest::addColumn<QByteArray>("attr173");
        QTest::addColumn<qulonglong>("hours");
        QTest::addColumn<qulonglong>("erase");
        QTest::addColumn<double>("health");

        const QByteArray none;
        QTest::newRow("S8F: 2-byte hours, 173 from raw byte 2")
            << "S8FM01" << QByteArray::fromHex("100001000000") << none << none
            << QByteArray::fromHex("0000e8030000") << 16ull << 1000ull << 100.0 - 1000 / 3000.0 * 100;
        QTest::newRow("S9F: 4-byte hours, 173 from raw byte 0")
            << "S9FM02.1" << QByteArray::fromHex("100001000000") << none << none
            << QByteArray::fromHex("dc05e8030000") << 65552ull << 1500ull << 50.0;
        QTest::newRow("SAF: 173 from raw byte 2")
            << "SAFM01.0" << none << none << none << QByteArray::fromHex("ffffdc050000") << 0ull
            << 1500ull << 50.0;
        // SBF takes attribute 167 when it is nonzero: E = 3 gives 100 - 0.1 = 99.9.
        QTest::newRow("SBF: 167 first")
            << "SBFM61.3" << none << QByteArray::fromHex("030000000000") << none
            << QByteArray::fromHex("0000dc050000") << 0ull << 3ull << 99.9;
        QTest::newRow("SBF: 167 zero falls back to 173")
            << "SBFM61.3" << none << QByteArray::fromHex("000000000000") << none
            << QByteArray::fromHex("0000dc050000") << 0ull << 1500ull << 50.0;
        // When the firmware holds both "S9F" and "SBF", the S9F rule applies, so 173 is read from
        // byte 0 and 167 is ignored.
        QTest::newRow("S9F wins over SBF in one revision")
            << "SBFS9F" << none << QByteArray::fromHex("030000000000") << none
            << QByteArray::fromHex("dc0500000000") << 0ull << 1500ull << 50.0;
        // Firmware without these family tags takes E from 167 and the rated count from 168: 5 and
        // 7 give about 28.57.
        QTest::newRow("Silicon Motion: 5 over 7")
            << "Q0707A" << none << QByteArray::fromHex("050000000000")
            << QByteArray::fromHex("070000000000") << none << 0ull << 5ull
            << 100.0 - 5.0 / 7.0 * 100.0;
        // All four bytes of 167 and 168 count: ff ff ff ff gives 4294967295, and equal counts give
        // health 0.
        QTest::newRow("Silicon Motion: 4-byte E up to 2^32 - 1")
            << "" << none << QByteArray::fromHex("ffffffff0000")
            << QByteArray::fromHex("ffffffff0000") << none << 0ull << 4294967295ull << 0.0;
        QTest::newRow("Phison family without attributes is at 100")
            << "S9FM02.1" << none << none << none << none << 0ull << 0ull << 100.0;
        // b8 0b read low byte first is 3000, equal to the rated count, so health is exactly 0.
        QTest::newRow("past the rated count goes below zero")
            << "S9FM02.1" << none << none << none << QByteArray::fromHex("b80b00000000") << 0ull
            << 3000ull << 0.0;
    }
    void wearFigures() {
        QFETCH(QString, firmware);
        QFETCH(QByteArray, attr9);
        QFETCH(QByteArray, attr167);
        QFETCH(QByteArray, attr168);
        QFETCH(QByteArray, attr173);
        QFETCH(qulonglong, hours);
        QFETCH(qulonglong, erase);
        QFETCH(double, health);

        FakeDrive drive("unused");
        // Every row expects this attribute's value 77 back as powerCycles.
        drive.attribute(12, 100, 100, 77);
        // Binds references to the fetched byte arrays so that one loop can program every present
        // attribute.
        const struct {
            unsigned char id;
            const QByteArray &raw;
        } attrs[] = {{9, attr9}, {167, attr167}, {168, attr168}, {173, attr173}};
        for (const auto &a : attrs)
            if (!a.raw.isEmpty()) drive.attributeBytes(a.id, 5, a.raw);

        const WearFigures f = GetWearFigures(&drive.smart, firmware);
        QCOMPARE(qulonglong(f.powerOnHours), hours);
        QCOMPARE(qulonglong(f.powerCycles), 77ull);
        QCOMPARE(qulonglong(f.erase), erase);
        // QCOMPARE on doubles is fuzzy, so values like 100 - 1000/3000.0*100 match without exact
        // rounding.
        QCOMPARE(f.health, health);
    }

    void noBlockGivesZeros() {
        // A null attribute block yields all-zero counters and health 0, not 100.
        const WearFigures f = GetWearFigures(nullptr, "S9F");
        QCOMPARE(f.powerOnHours + f.powerCycles + f.erase, 0ull);
        QCOMPARE(f.health, 0.0);
    }

    // Firmware "Q0707A" with no 167 or 168 gives 0 over 0. Adding 167 = 4 without 168 gives 4 over
    // 0. Both must come out undefined, with the page text kUndefinedHealthText, no number, the red
    // colour and an empty bar.
    void undefinedHealth() {
        FakeDrive drive("unused");
        const double zeroOverZero = GetWearFigures(&drive.smart, "Q0707A").health;
        drive.attribute(167, 100, 100, 4);
        const double eOverZero = GetWearFigures(&drive.smart, "Q0707A").health;
        for (double h : {zeroOverZero, eOverZero}) {
            QVERIFY(!IsHealthDefined(h));
            QCOMPARE(HealthPageText(h), QString(kUndefinedHealthText));
            QCOMPARE(HealthNumberText(h), QString());
            QCOMPARE(HealthColour(h), "#c12000");
            QCOMPARE(HealthBarValue(h), 0);
        }
    }

    // The colour bands close on the lower side: above 80 is dark blue, but exactly 80 is already
    // the next band, and likewise at 60, 40 and 20. The bar value truncates, so 99.9667 gives 99.
    // The number text keeps six significant digits, giving -3.33333. The page text clamps
    // negatives to "0" while the number text does not.
    void healthTexts_data() {
        QTest::addColumn<double>("health");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<int>("bar");
        QTest::newRow("100") << 100.0 << "100" << "100" << "#03508D" << 100;
        QTest::newRow("E 1") << 100 - 1 / 3000.0 * 100 << "99.9667" << "99.9667" << "#03508D" << 99;
        QTest::newRow("above 80") << 80.5 << "80.5" << "80.5" << "#03508D" << 80;
        QTest::newRow("exactly 80") << 80.0 << "80" << "80" << "#5FA1CE" << 80;
        QTest::newRow("E 1000") << 100 - 1000 / 3000.0 * 100 << "66.6667" << "66.6667" << "#5FA1CE" << 66;
        QTest::newRow("exactly 60") << 60.0 << "60" << "60" << "#AAC6DF" << 60;
        QTest::newRow("exactly 40") << 40.0 << "40" << "40" << "#DAA2A4" << 40;
        QTest::newRow("5 over 7") << 100 - 5.0 / 7 * 100 << "28.5714" << "28.5714" << "#DAA2A4" << 28;
        QTest::newRow("exactly 20") << 20.0 << "20" << "20" << "#c12000" << 20;
        QTest::newRow("zero") << 0.0 << "0" << "0" << "#c12000" << 0;
        QTest::newRow("below zero") << 100 - 3100 / 3000.0 * 100 << "-3.33333" << "0" << "#c12000" << 0;
    }
    void healthTexts() {
        QFETCH(double, health);
        QFETCH(QString, number);
        QFETCH(QString, page);
        QFETCH(QString, colour);
        QFETCH(int, bar);
        QCOMPARE(HealthNumberText(health), number);
        QCOMPARE(HealthPageText(health), page);
        QCOMPARE(QString(HealthColour(health)), colour);
        QCOMPARE(HealthBarValue(health), bar);
    }

    // The increase is E minus the baseline parsed as a number, and text that does not parse counts
    // as 0. The result is signed, so a baseline above E gives -2.
    void eraseIncrease_data() {
        QTest::addColumn<qulonglong>("erase");
        QTest::addColumn<QString>("baseline");
        QTest::addColumn<qlonglong>("increase");
        QTest::newRow("plain") << 1010ull << "1000" << 10ll;
        QTest::newRow("not a number counts as 0") << 25ull << "abc" << 25ll;
        QTest::newRow("empty counts as 0") << 25ull << "" << 25ll;
        QTest::newRow("baseline above E") << 5ull << "7" << -2ll;
        QTest::newRow("large E stays positive") << 4294967295ull << "0" << 4294967295ll;
        // 10 - (-9223372036854775807) would exceed int64, and the result is expected to stop at
        // its maximum instead of wrapping.
        QTest::newRow("no overflow at the int64 edge")
            << 10ull << "-9223372036854775807" << std::numeric_limits<qlonglong>::max();
    }
    void eraseIncrease() {
        QFETCH(qulonglong, erase);
        QFETCH(QString, baseline);
        QFETCH(qlonglong, increase);
        QCOMPARE(qlonglong(EraseIncrease(erase, baseline)), increase);
    }

    // Days are 3000 divided by the increase, truncated, and an increase of 1 or less gives 3000.
    // For example, 10 gives 300, and 3001 gives 0 because 3000/3001 truncates.
    void lifespanDays_data() {
        QTest::addColumn<qlonglong>("increase");
        QTest::addColumn<int>("days");
        QTest::newRow("0") << 0ll << 3000;
        QTest::newRow("-5") << -5ll << 3000;
        QTest::newRow("1") << 1ll << 3000;
        QTest::newRow("2") << 2ll << 1500;
        QTest::newRow("10") << 10ll << 300;
        QTest::newRow("3000") << 3000ll << 1;
        QTest::newRow("3001") << 3001ll << 0;
        QTest::newRow("beyond 32 bits") << 4294967295ll << 0;
    }
    void lifespanDays() {
        QFETCH(qlonglong, increase);
        QFETCH(int, days);
        QCOMPARE(LifespanDays(increase), days);
    }

    // Seconds are dropped (14:07:59 becomes 14:07), and month, day, hour and minute are
    // zero-padded to two digits.
    void historyRow() {
        const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 59));
        QCOMPARE(HistoryRow(when, "66.6667", "1000"), QByteArray("2024,03,05,14:07,66.6667,1000\n"));
        // Hours have two digits before 10:00 too.
        QCOMPARE(HistoryRow(QDateTime(QDate(2024, 3, 5), QTime(9, 5)), "100", "0"),
                 QByteArray("2024,03,05,09:05,100,0\n"));
        // The last day of the year and midnight check the upper month and day and the zero hour.
        QCOMPARE(HistoryRow(QDateTime(QDate(2024, 12, 31), QTime(0, 0)), "100", "0"),
                 QByteArray("2024,12,31,00:00,100,0\n"));
        QCOMPARE(QByteArray(kHistoryHeader), QByteArray("Year,Month,Day,Time,Health,Erase\n"));
    }

    // Model and serial keep their whole padded fields: 40 and 20 characters. The length is "./"
    // plus 40, "_", 20 and "_Health.csv", that is 74.
    void healthFileNames() {
        FakeDrive drive("unused");
        drive.model("ZPK0512GB-A1234567").serial("AA01BB02");  // 18 + 22 blanks, 8 + 12 blanks
        const HealthFileNames names = GetHealthFileNames(&drive.identify);
        const QString stem = "./ZPK0512GB-A1234567" + QString(22, ' ') + "_AA01BB02" + QString(12, ' ');
        QCOMPARE(names.history, stem + "_Health.csv");
        QCOMPARE(names.ini, stem + "_Health.ini");
        QCOMPARE(names.history.size(), 2 + 40 + 1 + 20 + 11);

        // Without identify data, both parts are empty, leaving only the separator and suffix.
        QCOMPARE(GetHealthFileNames(nullptr).history, QString("./__Health.csv"));
        QCOMPARE(GetHealthFileNames(nullptr).ini, QString("./__Health.ini"));
    }

    // Each '/' in model or serial becomes '_' while dots stay. "../../etc/ZPK" is 13 characters
    // plus 27 blanks, filling the 40.
    void namesStayInTheWorkingDirectory() {
        FakeDrive drive("unused");
        drive.model("../../etc/ZPK").serial("a/b");
        QCOMPARE(GetHealthFileNames(&drive.identify).history,
                 "./.._.._etc_ZPK" + QString(27, ' ') + "_a_b" + QString(17, ' ') + "_Health.csv");
        QCOMPARE(GetHealthFileNames(&drive.identify).history.left(2), QString("./"));
        QVERIFY(!GetHealthFileNames(&drive.identify).history.mid(2).contains('/'));
        QVERIFY(!GetToolsIniPath(&drive.identify).mid(2).contains('/'));
    }

    // Word 28 holds high byte first, so the model reads "ZP", a zero byte, "A", "2".
    void zeroBytes() {
        FakeDrive drive("unused");
        drive.model("ZPK12").serial("S1");
        drive.identifyWord(28, 0x0041);  // model bytes 2-3: zero then 'A'
        // The health names stop at the zero byte, the tools name keeps the field whole.
        QCOMPARE(GetHealthFileNames(&drive.identify).ini, "./ZP_S1" + QString(18, ' ') + "_Health.ini");
        // Here the zero byte becomes '_' instead of ending the field, so the model keeps "A2" and
        // its 35 blanks.
        const QString tools = GetToolsIniPath(&drive.identify);
        QCOMPARE(tools, "./ZP_A2" + QString(35, ' ') + "_S1" + QString(18, ' ') + "_tools.ini");
        QVERIFY(!tools.contains(QChar(0)));
        // A null identify pointer gives an empty tools path rather than a name built from empty
        // fields.
        QCOMPARE(GetToolsIniPath(nullptr), QString());
    }

    // A line of exactly "0" or "1" is a switch, and each one is reported in order. Any other line
    // splits at its first "= ". A line without that pair is skipped. Only the one blank after '='
    // is removed, so later '=' signs and the other blanks stay in the value, and blanks before the
    // key stay in the key.
    void settingsLines_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("parsed");  // "switch 1", or "key|value"
        QTest::newRow("switch and keys")
            << QByteArray("1\nToday= 2024,03,05\nErase= 12") << QStringList{"switch 1", "Today|2024,03,05", "Erase|12"};
        QTest::newRow("switch anywhere, later wins")
            << QByteArray("0\nA= 1\n1\n") << QStringList{"switch 0", "A|1", "switch 1"};
        QTest::newRow("1 with a blank is no switch") << QByteArray("1 \n") << QStringList{};
        QTest::newRow("no blank after =") << QByteArray("AboveValue=70\n") << QStringList{};
        QTest::newRow("value holding = ") << QByteArray("AboveValue= 70 = 80\n") << QStringList{"AboveValue|70 = 80"};
        QTest::newRow("empty value") << QByteArray("IDValue= \n") << QStringList{"IDValue|"};
        QTest::newRow("blanks kept in key and value")
            << QByteArray(" Erase=  5 \n") << QStringList{" Erase| 5 "};
        QTest::newRow("carriage returns dropped")
            << QByteArray("1\r\nHostValue= smtp://a\r\n") << QStringList{"switch 1", "HostValue|smtp://a"};
        // The length 19 is given so that the embedded zero bytes are kept. A line holding only a
        // zero byte yields nothing, and parsing continues past it.
        QTest::newRow("a zero byte ends neither its line nor the file")
            << QByteArray("0\nA= 1\0 2\n\0\nB= 3\n1\n", 19)
            << QStringList{"switch 0", "A|1" + QString(QChar(0)) + " 2", "B|3", "switch 1"};
    }
    void settingsLines() {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, parsed);
        QStringList got;
        for (const SettingsLine &l : ParseSettingsLines(content))
            got << (l.isSwitch ? QString("switch %1").arg(l.switchOn ? 1 : 0) : l.key + "|" + l.value);
        QCOMPARE(got, parsed);
    }

    // A key line is "key= value" plus one line feed, even for an empty value. Line feeds and
    // carriage returns inside the value must not produce a second line, so the password key cannot
    // be slipped in.
    void keyLineCannotAddALine() {
        QCOMPARE(SettingsKeyLine("AboveValue", "70"), QByteArray("AboveValue= 70\n"));
        QCOMPARE(SettingsKeyLine("AboveValue", ""), QByteArray("AboveValue= \n"));
        const QByteArray line = SettingsKeyLine("HostValue", "a\nPasswordValue= x\r\n");
        QCOMPARE(line.count('\n'), 1);
        QCOMPARE(ParseSettingsLines(line).size(), 1);
        QCOMPARE(ParseSettingsLines(line).first().key, QString("HostValue"));
    }
};

// Runs without a QApplication, as these tests create no widgets.
QTEST_APPLESS_MAIN(TestHealthRules)
#include "test_healthrules.moc"
