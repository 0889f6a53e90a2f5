/*
 * Tests the drive rules: which model strings count as served, which firmware family a firmware
 * string maps to, and whether IDENTIFY data matches a drive identity already seen. The identity is
 * built by IdentityOf from a fake drive's IDENTIFY block and compared by IsSameDrive.
 */
#include <QtTest>

#include "driverules.h"
#include "fakedrive.h"

class TestDriveRules : public QObject {
    Q_OBJECT

private slots:
    void servedModel_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("served");
        // Per these rows, a served model starts with upper-case "ZP" followed by K, L or N;
        // trailing blanks and any further text are allowed.
        QTest::newRow("ZPK") << "ZPK0512GB                               " << true;
        QTest::newRow("ZPL") << "ZPL" << true;
        QTest::newRow("ZPN") << "ZPN1" << true;
        QTest::newRow("leading blank") << " ZPK0512" << false;
        QTest::newRow("lower case") << "zpk0512" << false;
        QTest::newRow("code inside") << "XZPK0512" << false;
        QTest::newRow("other letter") << "ZPM0512" << false;
        QTest::newRow("too short") << "ZP" << false;
        QTest::newRow("empty") << "" << false;
    }
    void servedModel() {
        QFETCH(QString, model);
        QFETCH(bool, served);
        QCOMPARE(IsServedModel(model), served);
    }

    // A null IDENTIFY pointer means not served.
    void noIdentifyIsNotServed() { QVERIFY(!IsServedDrive(nullptr)); }

    void firmwareFamily_data() {
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<int>("family");
        // A family code is found anywhere in the text. S8F and S9F take precedence over codes that
        // appear earlier, and text with no upper-case code maps to SiliconMotion.
        QTest::newRow("S8F in the middle") << "12S8F345" << int(FirmwareFamily::S8F);
        QTest::newRow("S9F") << "S9FM02.1" << int(FirmwareFamily::S9F);
        QTest::newRow("SAF") << "SAFM01.0" << int(FirmwareFamily::SAF);
        QTest::newRow("SBF") << "SBFM61.3" << int(FirmwareFamily::SBF);
        QTest::newRow("SAF before S9F in text, S9F wins")
            << "SAFS9F  " << int(FirmwareFamily::S9F);
        // The two literals join into "SBFSAFS8F", so S8F appears only at the end.
        QTest::newRow("S8F beats all") << "SBFSAFS8" "F" << int(FirmwareFamily::S8F);
        QTest::newRow("lower case is not a code") << "s9f     " << int(FirmwareFamily::SiliconMotion);
        QTest::newRow("empty") << "" << int(FirmwareFamily::SiliconMotion);
        QTest::newRow("Silicon Motion") << "Q0707A  " << int(FirmwareFamily::SiliconMotion);
    }
    void firmwareFamily() {
        QFETCH(QString, firmware);
        QFETCH(int, family);
        QCOMPARE(int(GetFirmwareFamily(firmware)), family);
    }

    // The drive first seen with model "ZPK512 First" and serial "AA01", met again.
    void sameDrive_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<bool>("answers");  // false: no IDENTIFY data now
        QTest::addColumn<bool>("same");
        QTest::newRow("same drive") << "ZPK512 First" << "AA01" << true << true;
        QTest::newRow("other serial") << "ZPK512 First" << "AA02" << true << false;
        QTest::newRow("other model") << "ZPK512 Firsu" << "AA01" << true << false;
        QTest::newRow("no IDENTIFY now") << "ZPK512 First" << "AA01" << false << false;
        // Matching compares the padded fields exactly, so blanks moved within the text count as a
        // different drive.
        QTest::newRow("blanks differ, serial") << "ZPK512 First" << "  AA01" << true << false;
        QTest::newRow("blanks differ, model") << "ZPK512  First" << "AA01" << true << false;
    }
    void sameDrive() {
        QFETCH(QString, model);
        QFETCH(QString, serial);
        QFETCH(bool, answers);
        QFETCH(bool, same);
        FakeDrive first("first");
        first.model("ZPK512 First").serial("AA01");
        // IdentityOf keeps the padding: 40 characters for the model and 20 for the serial.
        const DriveIdentity known = IdentityOf(first.identify);
        QCOMPARE(known.model, QString("ZPK512 First").leftJustified(40));
        QCOMPARE(known.serial, QString("AA01").leftJustified(20));
        FakeDrive now("now");
        now.model(model).serial(serial);
        // A null pointer stands for a drive that gave no IDENTIFY data, which never matches.
        QCOMPARE(IsSameDrive(known, answers ? &now.identify : nullptr), same);
    }
};

QTEST_APPLESS_MAIN(TestDriveRules)
#include "test_driverules.moc"
