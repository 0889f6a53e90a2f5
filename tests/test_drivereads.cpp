/*
 * Tests the drive-reading layer against a FakeDriveBus of FakeDrive objects: decoding IDENTIFY
 * text with PrintIdentify, looking up attribute bytes with GetSMARTValue, and the GetIdentifyData,
 * GetSMARTData and GetSMARTThreshold reads. Each case sets up a fake drive's blocks and faults,
 * then calls the reads with the drive's path. It checks the returned blocks, the stderr text
 * captured by CapturedStream, and the calls the bus recorded, counted by request kind. Faults are
 * set per drive through fault, faultErrno, faultTimes, faultCommand and fallbackErrno.
 */
#include <unistd.h>

#include <QtTest>
#include <climits>
#include <cstring>
#include <thread>

#include "ata.h"
#include "capture.h"
#include "drivereads.h"
#include "fakedrive.h"

// Registering Fault as a metatype is what lets smartRetry_data declare a QTest column of that
// type.
Q_DECLARE_METATYPE(FakeDrive::Fault)

namespace {

using Fault = FakeDrive::Fault;

// Qt's fromHex skips the blanks between pairs, so hex("42 41") gives the two bytes 0x42 0x41.
QByteArray hex(const char *text) {
    return QByteArray::fromHex(text);
}

// Uses the two-argument PrintIdentify, so the model's trailing blanks are kept; a padded model
// comes back as 40 characters.
QString modelOf(const IdentifyData &id) {
    return PrintIdentify(id.field(identify::kModelWord), identify::kModelWords);
}

// The comparison yields 0 or 1, so the sum is the number of recorded calls with that request.
int count(const std::vector<FakeDriveBus::Call> &calls, unsigned long request) {
    int n = 0;
    for (const auto &c : calls) n += c.request == request;
    return n;
}

}  // namespace

class TestDriveReads : public QObject {
    Q_OBJECT

private slots:
    // Fields as they lie in memory: low byte of each word first.
    void printIdentify_data() {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<int>("words");
        QTest::addColumn<int>("mode");  // -1: the two-argument form
        QTest::addColumn<QString>("text");
        // "oM" is one word with low byte 'o' and high byte 'M'; printing takes the high byte
        // first, giving "Mo".
        QTest::newRow("high byte first") << QByteArray("oM") << 1 << -1 << "Mo";
        // Word two is 00 43: its high byte 'C' prints, then the zero low byte ends the text,
        // giving "ABC". In the next row, word two is 44 00, and its zero high byte stops the text
        // before 'D'.
        QTest::newRow("stops at a zero low byte") << hex("42 41 00 43") << 2 << -1 << "ABC";
        QTest::newRow("stops at a zero high byte") << hex("42 41 44 00") << 2 << -1 << "AB";
        QTest::newRow("zero high byte in the first word") << hex("41 00 43 42") << 2 << -1 << "";
        QTest::newRow("no words") << QByteArray("BA") << 0 << -1 << "";
        // Even mode 0, which keeps zero bytes, gives nothing for a negative count.
        QTest::newRow("negative words") << QByteArray("BA") << -3 << 0 << "";
        // Bytes are taken as Latin-1: the word E9 43 prints high 'C' then low 0xE9, which is "é".
        QTest::newRow("Latin-1 above 0x7F") << hex("E9 43") << 1 << -1 << QString::fromUtf8("Cé");
        // Mode 1 prints each word as a 16-bit value in four upper-case hex digits: 40 00 is
        // 0x0040, and AB 4C 00 FF gives 0x4CAB then 0xFF00.
        QTest::newRow("mode 1: four hex digits a word") << hex("40 00") << 1 << 1 << "0040";
        QTest::newRow("mode 1: upper case, two words")
            << hex("AB 4C 00 FF") << 2 << 1 << "4CABFF00";
        // Modes 0 and 2 swap the bytes but do not stop at zero: 40 00 gives NUL then '@', and 00
        // 41 43 42 gives 'A', NUL, 'B', 'C'.
        QTest::newRow("mode 0 keeps zero bytes")
            << hex("40 00") << 1 << 0 << QString(QChar(0)) + QChar(0x40);
        QTest::newRow("mode 2 is raw too")
            << hex("00 41 43 42") << 2 << 2 << QString("A") + QChar(0) + "BC";
    }
    void printIdentify() {
        QFETCH(QByteArray, field);
        QFETCH(int, words);
        QFETCH(int, mode);
        QFETCH(QString, text);
        // Each positive-count row supplies at least two bytes per word, which the pointer is read
        // through.
        const auto *bytes = reinterpret_cast<const unsigned char *>(field.constData());
        QCOMPARE(mode < 0 ? PrintIdentify(bytes, words) : PrintIdentify(bytes, words, mode), text);
    }

    // The model is nine characters and has no zero bytes, so the blank-padded form matches both
    // the default form and mode 0.
    void paddedModelKeepsBlanks() {
        FakeDrive drive("unused");
        drive.model("ZPK0512GB");
        const QString model = modelOf(drive.identify);
        QCOMPARE(model.size(), 40);
        QCOMPARE(model, QString("ZPK0512GB").leftJustified(40, ' '));
        QCOMPARE(
            PrintIdentify(drive.identify.field(identify::kModelWord), identify::kModelWords, 0),
            model);
    }

    void smartValue_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("width");
        QTest::addColumn<quint64>("value");
        // Offsets count within a 12-byte entry found by its number. For 0xC2 set up below, byte 3
        // holds 100, byte 4 holds 90, and raw data starts at byte 5.
        QTest::newRow("temperature") << 0xC2 << 5 << 1 << Q_UINT64_C(41);
        QTest::newRow("normalized value") << 0xC2 << 3 << 1 << Q_UINT64_C(100);
        QTest::newRow("worst") << 0xC2 << 4 << 1 << Q_UINT64_C(90);
        QTest::newRow("absent attribute") << 0x05 << 3 << 1 << Q_UINT64_C(0);
        // Width 7 from byte 5 runs to byte 11, the entry's last byte. Bytes combine low first, so
        // six FF bytes then 00 give 0xFFFFFFFFFFFF.
        QTest::newRow("seven raw bytes, vendor byte 0")
            << 0xF1 << 5 << 7 << Q_UINT64_C(0xFFFFFFFFFFFF);
        // The bytes 00 00 00 80 give 0x80000000; the set top bit does not spread into higher bits.
        QTest::newRow("no sign extension") << 0xF2 << 5 << 4 << Q_UINT64_C(0x80000000);
        // 00 00 00 80 00 00 AB read low first give 0xAB000080000000.
        QTest::newRow("seven bytes take the vendor byte")
            << 0xF2 << 5 << 7 << Q_UINT64_C(0xAB000080000000);
        // Entries 0 to 4 hold 0xC2, 0x09, 0xF1, 0xF2 and 0xF3, and a second entry numbered 9 is
        // written at index 5 with raw 0x9999. The lookup returns the first entry's 0x1234.
        QTest::newRow("first of two equal numbers") << 0x09 << 5 << 2 << Q_UINT64_C(0x1234);
        QTest::newRow("width 0") << 0xC2 << 5 << 0 << Q_UINT64_C(0);
        QTest::newRow("negative width") << 0xC2 << 5 << -1 << Q_UINT64_C(0);
        // Entries 0 to 5 all have nonzero numbers, so number 0 first matches entry 6, whose byte 5
        // holds 0x77.
        QTest::newRow("number 0 finds the first empty entry") << 0x00 << 5 << 1 << Q_UINT64_C(0x77);
        // Eight bytes from byte 3 fill the whole quint64: 01 through 08, read low first, give
        // 0x0807060504030201.
        QTest::newRow("eight bytes") << 0xF3 << 3 << 8 << Q_UINT64_C(0x0807060504030201);
        // An offset of INT_MAX must give 0 rather than a read beyond the block.
        QTest::newRow("offset far past the block") << 0xC2 << INT_MAX << 2 << Q_UINT64_C(0);
    }
    void smartValue() {
        QFETCH(int, id);
        QFETCH(int, offset);
        QFETCH(int, width);
        QFETCH(quint64, value);
        FakeDrive drive("unused");
        drive.attribute(0xC2, 100, 90, 41)
            .attribute(0x09, 100, 100, 0x1234)
            .attributeBytes(0xF1, 5, hex("FF FF FF FF FF FF 00"))
            .attributeBytes(0xF2, 5, hex("00 00 00 80 00 00 AB"))
            .attributeBytes(0xF3, 3, hex("01 02 03 04 05 06 07 08"));
        // A second entry numbered 9, after the first; then an empty entry with a stray byte.
        drive.smartBytes(kSmartEntriesOffset + 12 * 5, hex("09 00 00 64 64 99 99"));
        // 12 * 6 + 5 is byte 5 of entry 6; that entry's number byte stays 0.
        drive.smartBytes(kSmartEntriesOffset + 12 * 6 + 5, hex("77"));
        // The id travels as an int column and is narrowed to the byte the lookup takes.
        QCOMPARE(GetSMARTValue(drive.smart, static_cast<unsigned char>(id), offset, width), value);
    }

    void thresholdValue() {
        FakeDrive drive("unused");
        // 0x05 is set twice, and the lookup expects 36, so the later threshold replaces the
        // earlier one. The threshold value sits at byte 1 of an entry, and the absent 0xBB reads
        // 0.
        drive.threshold(0x05, 10).threshold(0xC2, 0).threshold(0x05, 36);
        QCOMPARE(GetSMARTValue(drive.thresholds, 0x05, 1, 1), Q_UINT64_C(36));
        QCOMPARE(GetSMARTValue(drive.thresholds, 0xC2, 1, 1), Q_UINT64_C(0));
        QCOMPARE(GetSMARTValue(drive.thresholds, 0xBB, 1, 1), Q_UINT64_C(0));
    }

    // Three reads with no faults are expected to leave exactly three bus calls, one each.
    void readsProgrammedBlocks() {
        FakeDriveBus bus;
        FakeDrive &drive =
            bus.addDrive().model("ZPK0512GB").serial("AA000123").firmware("S9FM02.1");
        drive.attribute(0xC2, 100, 100, 38).threshold(0xC2, 0).smiController("SM2259");
        const QByteArray path = drive.pathBytes();

        const auto id = GetIdentifyData(path);
        QVERIFY(id);
        QCOMPARE(modelOf(*id), QString("ZPK0512GB").leftJustified(40, ' '));
        QCOMPARE(PrintIdentify(id->field(identify::kSerialWord), identify::kSerialWords),
                 QString("AA000123").leftJustified(20, ' '));
        // The eight-character firmware comes back with no blanks added.
        QCOMPARE(PrintIdentify(id->field(identify::kFirmwareWord), identify::kFirmwareWords),
                 QString("S9FM02.1"));
        const auto smart = GetSMARTData(path);
        QVERIFY(smart);
        QCOMPARE(GetSMARTValue(*smart, 0xC2, 5, 1), Q_UINT64_C(38));
        // The controller name is read as a C string starting at kSmiControllerOffset, so the
        // QByteArray stops at its terminating zero.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(smart->bytes()) + kSmiControllerOffset),
                 QByteArray("SM2259"));
        const auto thresholds = GetSMARTThreshold(path);
        QVERIFY(thresholds);
        // The whole 512-byte threshold block must match what the fake drive holds.
        QCOMPARE(std::memcmp(thresholds.get(), &drive.thresholds, 512), 0);
        QCOMPARE(bus.calls().size(), size_t(3));

        // Each read hands over a block of its own.
        const auto again = GetIdentifyData(path);
        // Comparing pointers shows the second call returned a separate allocation, not a shared
        // block.
        QVERIFY(again && again.get() != id.get());
    }

    // With IDENTIFY DEVICE faulted and commands refused, the read must turn to IDENTIFY PACKET
    // DEVICE. The expected third call carries A1 in CDB byte 14 and a count of 01 in byte 6.
    void identifyFallsBackToPacketDevice() {
        FakeDriveBus bus;
        FakeDrive &drive = bus.addDrive().model("PACKET");
        drive.packetDevice = true;
        drive.refusesCommands();
        drive.faultCommand = ata::kCmdIdentifyDevice;
        const auto id = GetIdentifyData(drive.pathBytes());
        QVERIFY(id);
        QCOMPARE(modelOf(*id).trimmed(), QString("PACKET"));
        const auto calls = bus.calls();
        QCOMPARE(calls.size(), size_t(3));  // EC, its fallback, then A1
        QCOMPARE(calls[2].cdb.toHex(' '),
                 hex("85 08 0E 00 00 00 01 00 00 00 00 00 00 40 A1 00").toHex(' '));
    }

    // A node that does not exist, and a null path, must each give no data, print nothing and reach
    // the bus not at all.
    void noDataWithoutNode() {
        FakeDriveBus bus;
        const QByteArray missing = (bus.dir() + "/sdz").toLocal8Bit();
        CapturedStream err(STDERR_FILENO);
        QVERIFY(!GetIdentifyData(missing));
        QVERIFY(!GetSMARTData(missing));
        QVERIFY(!GetSMARTThreshold(missing));
        QVERIFY(!GetIdentifyData(nullptr));
        QCOMPARE(err.text(), QByteArray());
        QVERIFY(bus.calls().empty());
    }

    // Both identify attempts are expected to go over SG_IO and then the fallback, two of each,
    // with nothing printed.
    void refusedIdentifyIsSilent() {
        FakeDriveBus bus;
        FakeDrive &drive = bus.addDrive().model("ZPK0512");
        drive.refusesCommands();
        CapturedStream err(STDERR_FILENO);
        QVERIFY(!GetIdentifyData(drive.pathBytes()));
        QCOMPARE(err.text(), QByteArray());
        QCOMPARE(count(bus.calls(), ata::kSgIo), 2);
        QCOMPARE(count(bus.calls(), ata::kHdioDriveCmd), 2);
    }

    // SMART reads: one retry, then one message.
    void smartRetry_data() {
        QTest::addColumn<bool>("thresholds");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("faultErrno");
        QTest::addColumn<int>("faultTimes");
        QTest::addColumn<int>("fallbackErrno");
        QTest::addColumn<bool>("block");
        QTest::addColumn<int>("sgCalls");
        QTest::addColumn<int>("fallbacks");
        QTest::addColumn<QByteArray>("message");

        // The expected stderr line ends with strerror of the errno that the last failed attempt
        // produced.
        auto message = [](int e) {
            return " HDIO_DRIVE_CMD(identify) failed: " + QByteArray(strerror(e)) + "\n";
        };
        for (bool t : {false, true}) {
            const char *which = t ? "thresholds" : "data";
            // Across these rows, EINVAL, ENODEV and unusable sense send an attempt to the HDIO
            // fallback, while EACCES and EIO do not. Each read makes at most two SG_IO attempts.
            // With faultTimes 1, the retry answers and nothing is printed.
            QTest::addRow("%s: transport refused twice", which)
                << t << Fault::IoctlErrno << EINVAL << -1 << EIO << false << 2 << 2 << message(EIO);
            QTest::addRow("%s: refused once, retry answers", which)
                << t << Fault::IoctlErrno << ENODEV << 1 << EIO << true << 2 << 1 << QByteArray();
            QTest::addRow("%s: other errno twice", which)
                << t << Fault::IoctlErrno << EACCES << -1 << EIO << false << 2 << 0
                << message(EACCES);
            QTest::addRow("%s: unusable sense, fallback refused", which)
                << t << Fault::FixedSense << 0 << -1 << ENOTTY << false << 2 << 2
                << message(ENOTTY);
            QTest::addRow("%s: EIO twice", which)
                << t << Fault::IoctlErrno << EIO << -1 << EIO << false << 2 << 0 << message(EIO);
        }
    }
    void smartRetry() {
        QFETCH(bool, thresholds);
        QFETCH(Fault, fault);
        QFETCH(int, faultErrno);
        QFETCH(int, faultTimes);
        QFETCH(int, fallbackErrno);
        QFETCH(bool, block);
        QFETCH(int, sgCalls);
        QFETCH(int, fallbacks);
        QFETCH(QByteArray, message);
        FakeDriveBus bus;
        FakeDrive &drive = bus.addDrive().model("ZPK0512");
        drive.attribute(0xC2, 100, 100, 40).threshold(0xC2, 0);
        drive.fault = fault;
        drive.faultErrno = faultErrno;
        drive.faultTimes = faultTimes;
        drive.faultCommand = ata::kCmdSmart;
        drive.fallbackErrno = fallbackErrno;
        const QByteArray path = drive.pathBytes();

        CapturedStream err(STDERR_FILENO);
        const bool got = thresholds ? bool(GetSMARTThreshold(path)) : bool(GetSMARTData(path));
        QCOMPARE(got, block);
        QCOMPARE(err.text(), message);
        const auto calls = bus.calls();
        QCOMPARE(count(calls, ata::kSgIo), sgCalls);
        QCOMPARE(count(calls, ata::kHdioDriveCmd), fallbacks);
        // The feature byte must be D0 for data or D1 for thresholds in every call. It sits at CDB
        // byte 4 for SG_IO and byte 2 for the fallback.
        const QByteArray feature = thresholds ? "\xD1" : "\xD0";
        for (const auto &c : calls) {
            QCOMPARE(c.cdb.mid(c.request == ata::kSgIo ? 4 : 2, 1), feature);
        }
        // The IDENTIFY read of the same drive still answers.
        bus.clearCalls();
        QVERIFY(GetIdentifyData(path));
        QCOMPARE(err.text(), message);
    }

    // The drive itself aborting SMART is a completed command: an all-zero block.
    void abortedSmartGivesZeroBlock() {
        // Even with attributes and thresholds set up, an aborting drive must yield all-zero blocks
        // after one call per read, with no retry, no fallback and no message.
        FakeDriveBus bus;
        FakeDrive &drive = bus.addDrive();
        drive.attribute(0xC2, 100, 100, 40).threshold(0xC2, 50);
        drive.answersSmart = false;
        CapturedStream err(STDERR_FILENO);
        const auto smart = GetSMARTData(drive.pathBytes());
        const auto thresholds = GetSMARTThreshold(drive.pathBytes());
        QVERIFY(smart && thresholds);
        const SMARTData zeroData{};
        const SMARTThreshold zeroThresholds{};
        QCOMPARE(std::memcmp(smart.get(), &zeroData, 512), 0);
        QCOMPARE(std::memcmp(thresholds.get(), &zeroThresholds, 512), 0);
        QCOMPARE(err.text(), QByteArray());
        QCOMPARE(bus.calls().size(), size_t(2));
    }

    // Each read's SG_IO is refused and the fallback answers. Calls 0 and 1 are for identify and 2
    // and 3 for SMART, so calls[3] is the SMART fallback: command B0, feature D0, count 01.
    void fallbackAnswersTheReads() {
        FakeDriveBus bus;
        FakeDrive &drive = bus.addDrive().model("ZPL0256");
        drive.attribute(0xC2, 100, 100, 33);
        drive.refusesCommands();
        drive.fallbackAnswers = true;
        const auto id = GetIdentifyData(drive.pathBytes());
        const auto smart = GetSMARTData(drive.pathBytes());
        QVERIFY(id && smart);
        QCOMPARE(modelOf(*id).trimmed(), QString("ZPL0256"));
        QCOMPARE(GetSMARTValue(*smart, 0xC2, 5, 1), Q_UINT64_C(33));
        const auto calls = bus.calls();
        QCOMPARE(count(calls, ata::kHdioDriveCmd), 2);
        QCOMPARE(calls[3].cdb.toHex(), QByteArray("b000d001"));
    }

    // The GUI thread and the recorder read at the same time.
    void twoThreadsRead() {
        FakeDriveBus bus;
        FakeDrive &drive = bus.addDrive().model("ZPK0512");
        drive.attribute(0xC2, 100, 100, 40);
        const QByteArray path = drive.pathBytes();
        // Both threads increment the same counter, so it must be atomic.
        std::atomic<int> bad{0};
        auto reader = [&](bool identifyFirst) {
            for (int i = 0; i < 100; ++i) {
                const auto id = GetIdentifyData(path);
                const auto smart = GetSMARTData(path);
                if (!id || !smart || modelOf(*id).trimmed() != "ZPK0512" ||
                    GetSMARTValue(*smart, 0xC2, 5, 1) != 40)
                    bad.fetch_add(1);
                Q_UNUSED(identifyFirst);
            }
        };
        std::thread a(reader, true), b(reader, false);
        a.join();
        b.join();
        QCOMPARE(bad.load(), 0);
    }
};

// No QApplication object is created. Including the generated .moc is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_APPLESS_MAIN(TestDriveReads)
#include "test_drivereads.moc"
