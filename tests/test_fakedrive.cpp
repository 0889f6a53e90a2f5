// The fake drive is only worth its tests if it refuses what libata refuses.
#include <fcntl.h>
#include <scsi/sg.h>
#include <unistd.h>

#include <QtTest>
#include <cstring>

#include "ata.h"
#include "fakedrive.h"
#include "sysio.h"

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so the spaces that group the bytes
// in each CDB below are ignored.
QByteArray hex(const char *text) {
    return QByteArray::fromHex(text);
}

// Each test row's expected outcome; the switch in translation() checks Invalid with BadOpcode and
// Aborted with Registers, since each pair shares its status and sense layout.
enum Answer { Good, Invalid, BadOpcode, Aborted, Registers };

}  // namespace

class TestFakeDrive : public QObject {
    Q_OBJECT

private slots:
    // Columns per row: the 16-byte CDB, the sg transfer direction, the transfer length in bytes,
    // and the expected Answer stored as an int.
    void translation_data() {
        QTest::addColumn<QByteArray>("cdb");
        QTest::addColumn<int>("direction");
        QTest::addColumn<uint>("length");
        QTest::addColumn<int>("answer");
        const int in = SG_DXFER_FROM_DEV, out = SG_DXFER_TO_DEV, none = SG_DXFER_NONE;
        QTest::newRow("IDENTIFY DEVICE")
            << hex("85 08 0E 00 00 00 01 00 00 00 00 00 00 40 EC 00") << in << 512u << int(Good);
        QTest::newRow("SMART READ DATA")
            << hex("85 08 0E 00 D0 00 01 00 00 00 4F 00 C2 40 B0 00") << in << 512u << int(Good);
        // This row and the ones down to "protocol 0" each change one thing from the IDENTIFY
        // DEVICE row (byte 2, the length, the direction or byte 1), so each refusal comes from one
        // cause.
        QTest::newRow("T_DIR cleared for a read")
            << hex("85 08 06 00 00 00 01 00 00 00 00 00 00 40 EC 00") << in << 512u << int(Invalid);
        QTest::newRow("BYT_BLOK cleared")
            << hex("85 08 0A 00 00 00 01 00 00 00 00 00 00 40 EC 00") << in << 512u << int(Invalid);
        QTest::newRow("length not the sector count")
            << hex("85 08 0E 00 00 00 01 00 00 00 00 00 00 40 EC 00") << in << 1024u
            << int(Invalid);
        QTest::newRow("direction to the device")
            << hex("85 08 0E 00 00 00 01 00 00 00 00 00 00 40 EC 00") << out << 512u
            << int(Invalid);
        QTest::newRow("no data for a data protocol")
            << hex("85 08 0E 00 00 00 01 00 00 00 00 00 00 40 EC 00") << none << 0u << int(Invalid);
        QTest::newRow("protocol 0")
            << hex("85 00 0E 00 00 00 01 00 00 00 00 00 00 40 EC 00") << in << 512u << int(Invalid);
        QTest::newRow("not ATA PASS-THROUGH (16)")
            << hex("A1 08 0E 00 00 00 01 00 00 00 00 00 00 40 EC 00") << in << 512u
            << int(BadOpcode);
        // Same as SMART READ DATA except bytes 10 and 12 are zero, so the drive aborts instead of
        // returning data.
        QTest::newRow("SMART without its signature")
            << hex("85 08 0E 00 D0 00 01 00 00 00 00 00 00 40 B0 00") << in << 512u << int(Aborted);
        QTest::newRow("IDENTIFY without data")
            << hex("85 06 20 00 00 00 00 00 00 00 00 00 00 40 EC 00") << none << 0u << int(Aborted);
        QTest::newRow("non-data with CK_COND")
            << hex("85 06 20 00 D8 00 00 00 00 00 4F 00 C2 40 B0 00") << none << 0u
            << int(Registers);
    }
    void translation() {
        QFETCH(QByteArray, cdb);
        QFETCH(int, direction);
        QFETCH(uint, length);
        QFETCH(int, answer);
        FakeDriveBus bus;
        // The SMART attribute is set so that the SMART rows have table bytes to compare the buffer
        // against.
        FakeDrive &drive = bus.addDrive().model("ZPK0512").attribute(0xC2, 100, 100, 40);
        const int fd = ::open(drive.pathBytes().constData(), O_RDONLY);

        // 1024 bytes, so the row asking for 1024 cannot overflow the buffer even though it is
        // refused.
        unsigned char data[1024] = {};
        unsigned char sense[32] = {};
        sg_io_hdr_t io;
        std::memset(&io, 0, sizeof io);
        io.interface_id = 'S';
        io.dxfer_direction = direction;
        io.cmd_len = 16;
        io.mx_sb_len = sizeof sense;
        io.dxfer_len = length;
        // Rows with no data pass a null buffer, as an SG_DXFER_NONE request would.
        io.dxferp = length ? data : nullptr;
        io.cmdp = reinterpret_cast<unsigned char *>(cdb.data());
        io.sbp = sense;
        io.timeout = 15000;
        // The ioctl itself succeeds in every row; a refusal appears only in status, driver_status
        // and the sense buffer checked below.
        QCOMPARE(drive_io::Ioctl(fd, ata::kSgIo, &io), 0);
        ::close(fd);

        // Compares against the SMART table when byte 14 is 0xB0, else against the IDENTIFY data;
        // with length 0 it is false and the buffer is not read.
        const bool gotData =
            length &&
            std::memcmp(data, cdb[14] == char(0xB0) ? drive.smart.bytes() : drive.identify.bytes,
                        512) == 0;
        switch (answer) {
            case Good:
                QCOMPARE(io.status, 0);
                QCOMPARE(io.driver_status, 0);
                QCOMPARE(io.sb_len_wr, 0);
                QVERIFY(gotData);
                break;
            case Invalid:
            case BadOpcode:
                QCOMPARE(io.status, 0x02);
                QCOMPARE(io.driver_status, 0x08);
                QCOMPARE(sense[0], 0x70);
                QCOMPARE(sense[2], 0x05);
                // Invalid and BadOpcode differ only in sense byte 12.
                QCOMPARE(sense[12], answer == Invalid ? 0x24 : 0x20);
                QVERIFY(!gotData);
                break;
            case Aborted:
            case Registers:
                QCOMPARE(io.status, 0x02);
                QCOMPARE(io.driver_status, 0x08);
                // Sense here is checked as a descriptor starting at byte 8, so 8 + n addresses
                // byte n of that descriptor.
                QCOMPARE(sense[0], 0x72);
                QCOMPARE(sense[7], 14);
                QCOMPARE(sense[8], 0x09);
                QCOMPARE(sense[9], 0x0C);
                // Aborted and Registers differ only at descriptor bytes 13 and 3.
                QCOMPARE(sense[8 + 13], answer == Aborted ? 0x51 : 0x50);
                QCOMPARE(sense[8 + 3], answer == Aborted ? 0x04 : 0x00);
                QVERIFY(!gotData);
                break;
        }
    }

    // A listed node that is not a fake drive must reach the real ioctl: it fails with -1 and the
    // bus records no call.
    void otherDescriptorsGoToTheKernel() {
        FakeDriveBus bus;
        const QString plain = bus.dir() + "/plain";
        bus.addListedNode("plain");
        const int fd = ::open(QFile::encodeName(plain).constData(), O_RDONLY);
        sg_io_hdr_t io;
        std::memset(&io, 0, sizeof io);
        QCOMPARE(drive_io::Ioctl(fd, ata::kSgIo, &io), -1);
        ::close(fd);
        QVERIFY(bus.calls().empty());
    }

    void busRedirectsAndCleansUp() {
        QString dir;
        {
            FakeDriveBus bus;
            dir = bus.dir();
            // The bus directory contains no digits, and while the bus lives both the mount table
            // path and the device list command point into it.
            QVERIFY(!dir.contains(QRegularExpression("[0-9]")));
            QVERIFY(QString(drive_io::MountTablePath()).startsWith(dir));
            QVERIFY(QString(drive_io::DeviceListCommand()).contains(dir));
            bus.addDrive("sda");
            bus.addListedNode("sda1");
            // The listing holds the drive and the plain node, but find() returns only the drive.
            QCOMPARE(bus.listing(), QStringList({dir + "/sda", dir + "/sda1"}));
            QVERIFY(bus.find(dir + "/sda"));
            QVERIFY(!bus.find(dir + "/sda1"));
        }
        // After the bus is destroyed, its directory is gone and both paths are back to their
        // defaults.
        QVERIFY(!QFileInfo::exists(dir));
        QCOMPARE(QString(drive_io::MountTablePath()), QString("/etc/mtab"));
        QCOMPARE(QString(drive_io::DeviceListCommand()), QString("find /dev/sd*"));
    }
};

// QTEST_APPLESS_MAIN builds no QApplication, because nothing here needs widgets.
QTEST_APPLESS_MAIN(TestFakeDrive)
#include "test_fakedrive.moc"
