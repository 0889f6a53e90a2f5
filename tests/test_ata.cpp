/*
 * Checks the ATA pass-through helpers: the LBA48 choice, task-file packing and unpacking, the DMA
 * opcode set, sg16's SG_IO requests and completion checks, and do_drive_cmd's header translation
 * and HDIO_DRIVE_CMD fallback. Each test builds its own FakeDriveBus with one FakeDrive, opens the
 * drive's path through OpenDrive and passes that descriptor to the code under test. The bus
 * records each ioctl it receives. Tests then read bus.calls() to compare the request code, the
 * 16-byte CDB, direction, length, timeout and pack id. Data-driven tests pair a _data slot that
 * builds rows with a slot of the same name that reads them by QFETCH.
 */
#include <fcntl.h>
#include <scsi/sg.h>
#include <unistd.h>

#include <QtTest>
#include <cerrno>
#include <cstring>

#include "ata.h"
#include "fakedrive.h"

// Registers the fault enum with Qt's meta-type system; without it, addColumn<Fault> and
// QFETCH(Fault, ...) in the completion and driveCmd tables would not compile.
Q_DECLARE_METATYPE(FakeDrive::Fault)

namespace {

using Fault = FakeDrive::Fault;

// QByteArray::fromHex skips characters that are not hex digits, so the tables can space bytes
// apart the way a CDB is usually printed.
QByteArray hex(const char *text) {
    return QByteArray::fromHex(text);
}

// An open descriptor of a fake drive.
class OpenDrive {
public:
    // Opens the fake drive's path read-only and non-blocking; on failure fd_ holds -1, which the
    // destructor then leaves alone.
    explicit OpenDrive(const FakeDrive &drive)
        : fd_(::open(drive.pathBytes().constData(), O_RDONLY | O_NONBLOCK)) {}
    ~OpenDrive() {
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace

// Each slot makes a fresh bus, so recorded calls never carry over between tests or rows.
class TestAta : public QObject {
    Q_OBJECT

private slots:
    // The rows pin the boundaries. A count of 256 needs 48-bit while 255 does not. At LBA
    // 0x0FFFFFFE, two sectors end on 0x0FFFFFFF and need it, while one sector does not. With no
    // sectors the LBA itself is the last address, so 0x0FFFFFFF needs 48-bit and 0x0FFFFFFE does
    // not.
    void needsLba48_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<quint64>("lba");
        QTest::addColumn<uint>("count");
        QTest::addColumn<int>("expected");
        QTest::newRow("SMART with a large LBA") << 0xB0 << Q_UINT64_C(0xFFFFFFFFFFFF) << 1u << 0;
        QTest::newRow("0x80 with 300 sectors") << 0x80 << Q_UINT64_C(0x10000000) << 300u << 0;
        QTest::newRow("READ DMA EXT at LBA 0") << 0x25 << Q_UINT64_C(0) << 0u << 1;
        QTest::newRow("256 sectors") << 0xC8 << Q_UINT64_C(0) << 256u << 1;
        QTest::newRow("255 sectors") << 0xC8 << Q_UINT64_C(0) << 255u << 0;
        QTest::newRow("last sector crosses 28 bits") << 0xC8 << Q_UINT64_C(0x0FFFFFFE) << 2u << 1;
        QTest::newRow("last sector below 28 bits") << 0xC8 << Q_UINT64_C(0x0FFFFFFE) << 1u << 0;
        QTest::newRow("LBA at the limit, no sectors") << 0xC8 << Q_UINT64_C(0x0FFFFFFF) << 0u << 1;
        QTest::newRow("no sectors below the limit") << 0xC8 << Q_UINT64_C(0x0FFFFFFE) << 0u << 0;
        QTest::newRow("IDENTIFY") << 0xEC << Q_UINT64_C(0) << 1u << 0;
        // Without the lists, LBA 0 with no sectors is 28-bit and a large LBA 48-bit.
        for (int c : {0x06, 0x24, 0x25, 0x27, 0x34, 0x35, 0x37, 0x42, 0x45, 0xEA})
            QTest::addRow("0x%02X always", c) << c << Q_UINT64_C(0) << 0u << 1;
        // These opcodes stay 28-bit even with the largest 48-bit LBA and a count of 65536, which
        // no 16-bit count field can hold.
        for (int c : {0x80, 0xB0, 0xF3, 0xF4})
            QTest::addRow("0x%02X never", c) << c << Q_UINT64_C(0xFFFFFFFFFFFF) << 65536u << 0;
    }
    void needsLba48() {
        QFETCH(int, command);
        QFETCH(quint64, lba);
        QFETCH(uint, count);
        QFETCH(int, expected);
        // The opcode is narrowed to unsigned char as the function takes it, and the result is
        // compared as an int flag, 1 or 0.
        QCOMPARE(needs_lba48(static_cast<unsigned char>(command), lba, count), expected);
    }

    void tfInit48() {
        ata_tf tf;
        // Every byte starts as 0xAA, so each field checked below must have been written by tf_init
        // rather than left over.
        std::memset(&tf, 0xAA, sizeof tf);
        // 0x25 always takes 48-bit form, so LBA 0xFEDCBA987654 splits three bytes per group.
        // Current takes 0x54, 0x76, 0x98 from the low end and previous takes 0xBA, 0xDC, 0xFE; the
        // count 0x1234 splits into 0x34 and 0x12.
        tf_init(&tf, 0x25, Q_UINT64_C(0xFEDCBA987654), 0x1234);
        QCOMPARE(tf.command, 0x25);
        // 0x40 is the LBA bit of the Device register; in 48-bit form no address bits go into its
        // low nibble.
        QCOMPARE(tf.device, 0x40);
        QCOMPARE(tf.is_lba48, 1);
        QCOMPARE(tf.error, 0);
        QCOMPARE(tf.status, 0);
        QCOMPARE(tf.current.feature, 0);
        QCOMPARE(tf.current.sector_count, 0x34);
        QCOMPARE(tf.current.lba_low, 0x54);
        QCOMPARE(tf.current.lba_mid, 0x76);
        QCOMPARE(tf.current.lba_high, 0x98);
        QCOMPARE(tf.previous.feature, 0);
        QCOMPARE(tf.previous.sector_count, 0x12);
        QCOMPARE(tf.previous.lba_low, 0xBA);
        QCOMPARE(tf.previous.lba_mid, 0xDC);
        QCOMPARE(tf.previous.lba_high, 0xFE);
        QCOMPARE(tf_to_lba(&tf), Q_UINT64_C(0xFEDCBA987654));
    }

    void tfInit28() {
        ata_tf tf;
        // 0xC8 at LBA 0x0ABCDEF1 with 8 sectors stays below the 28-bit limit, so the previous
        // group is left zero.
        tf_init(&tf, 0xC8, 0x0ABCDEF1, 8);
        QCOMPARE(tf.is_lba48, 0);
        // 0x4A is the LBA bit 0x40 plus the top nibble 0xA of the 28-bit LBA; lba_high, mid and
        // low take 0xBC, 0xDE, 0xF1.
        QCOMPARE(tf.device, 0x4A);
        QCOMPARE(tf.current.sector_count, 8);
        QCOMPARE(tf.previous.lba_low, 0);
        QCOMPARE(tf.previous.sector_count, 0);
        QCOMPARE(tf_to_lba(&tf), Q_UINT64_C(0x0ABCDEF1));
    }

    // Each block is copied over ata_tf byte for byte. In the SMART row, Device 0x40 adds nibble 0
    // and the current high, mid and low bytes C2, 4F, 00 give 0xC24F00. The 28-bit row ignores the
    // previous bytes and takes its top nibble F from Device 0x4F.
    void tfToLba_data() {
        QTest::addColumn<QByteArray>("block");  // the 15 bytes of ata_tf
        QTest::addColumn<quint64>("lba");
        QTest::newRow("48-bit, all six bytes 0xFF")
            << hex("40 00 00 00 01 00 00 FF FF FF 00 00 FF FF FF") << Q_UINT64_C(0xFFFFFFFFFFFF);
        QTest::newRow("28-bit takes the device nibble, not previous")
            << hex("4F 00 00 00 00 00 00 FF FF FF 00 00 FF FF FF") << Q_UINT64_C(0x0FFFFFFF);
        QTest::newRow("SMART signature")
            << hex("40 B0 00 00 00 D0 01 00 4F C2 00 00 00 00 00") << Q_UINT64_C(0xC24F00);
    }
    void tfToLba() {
        QFETCH(QByteArray, block);
        QFETCH(quint64, lba);
        ata_tf tf;
        // Fails first if ata_tf changes size, since the raw blocks assume exactly 15 bytes.
        QCOMPARE(block.size(), int(sizeof tf));
        std::memcpy(&tf, block.constData(), sizeof tf);
        QCOMPARE(tf_to_lba(&tf), lba);
    }

    void isDma() {
        // Walks every opcode from 0 to 255, so adding an opcode to is_dma's set or dropping one
        // fails here.
        for (int c = 0; c < 256; ++c) {
            const bool listed = c == 0x06 || c == 0x25 || c == 0x35 || c == 0x60 || c == 0x61 ||
                                c == 0xC8 || c == 0xCA;
            QCOMPARE(is_dma(static_cast<unsigned char>(c)), listed ? 1 : 0);
        }
    }

    // Command blocks of do_drive_cmd requests: the four that the system sends, then
    // requests that take the other paths of the header translation.
    void workedRequests_data() {
        // Expected CDBs are ATA PASS-THROUGH (16), opcode 0x85. Byte 1 holds the protocol shifted
        // left plus the extend bit, and byte 2 holds the transfer flags. Then come feature, count
        // and the three LBA bytes, each as an extended byte before a low byte, then Device,
        // Command and Control.
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("cdb");
        QTest::addColumn<int>("packId");
        QTest::addColumn<int>("direction");
        QTest::addColumn<uint>("length");
        QTest::addColumn<bool>("answered");  // false: the drive refuses, the fallback runs
        // The header reads as command, args[1], feature, count. Here it becomes PIO data-in (0x08)
        // with flags 0x0E: data from the device, length in blocks taken from the count, so one
        // 512-byte block.
        QTest::newRow("IDENTIFY DEVICE")
            << hex("EC000001") << hex("85 08 0E 00 00 00 01 00 00 00 00 00 00 40 EC 00") << 0
            << SG_DXFER_FROM_DEV << 512u << true;
        QTest::newRow("IDENTIFY PACKET DEVICE")
            << hex("A1000001") << hex("85 08 0E 00 00 00 01 00 00 00 00 00 00 40 A1 00") << 0
            << SG_DXFER_FROM_DEV << 512u << true;
        // The header carries only command, feature D0 and count; the 4F and C2 in LBA mid and high
        // come from do_drive_cmd, and the pack id repeats the resulting LBA 0xC24F00.
        QTest::newRow("SMART READ DATA")
            << hex("B000D001") << hex("85 08 0E 00 D0 00 01 00 00 00 4F 00 C2 40 B0 00") << 0xC24F00
            << SG_DXFER_FROM_DEV << 512u << true;
        QTest::newRow("SMART READ THRESHOLDS")
            << hex("B000D101") << hex("85 08 0E 00 D1 00 01 00 00 00 4F 00 C2 40 B0 00") << 0xC24F00
            << SG_DXFER_FROM_DEV << 512u << true;
        // SMART: args[1] is LBA Low, the count comes from args[3].
        QTest::newRow("SMART with args[1] = 2")
            << hex("B002D001") << hex("85 08 0E 00 D0 00 01 00 02 00 4F 00 C2 40 B0 00") << 0xC24F02
            << SG_DXFER_FROM_DEV << 512u << true;
        // Any other command keeps a non-zero args[1] as its count, data or not.
        QTest::newRow("data-in with args[1] = 2")
            << hex("EC020001") << hex("85 08 0E 00 00 00 02 00 00 00 00 00 00 40 EC 00") << 0
            << SG_DXFER_FROM_DEV << 512u << false;
        // Command EF with feature 03, count 5 and no data: protocol byte 0x06 is non-data, and
        // byte 2 is 0x20, asking for the registers back with no transfer.
        QTest::newRow("non-data with args[1] = 5")
            << hex("EF050300") << hex("85 06 20 00 03 00 05 00 00 00 00 00 00 40 EF 00") << 0
            << SG_DXFER_NONE << 0u << true;
        // 0xC8 is in the DMA set, so byte 1 is 0x0C, the DMA protocol without extend.
        QTest::newRow("READ DMA") << hex("C8000001")
                                  << hex("85 0C 0E 00 00 00 01 00 00 00 00 00 00 40 C8 00") << 0
                                  << SG_DXFER_FROM_DEV << 512u << true;
        // 0x25 sets the extend bit, giving 0x0D, even at LBA 0 with one sector.
        QTest::newRow("READ DMA EXT, always 48-bit")
            << hex("25000001") << hex("85 0D 0E 00 00 00 01 00 00 00 00 00 00 40 25 00") << 0
            << SG_DXFER_FROM_DEV << 512u << true;
    }
    void workedRequests() {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, cdb);
        QFETCH(int, packId);
        QFETCH(int, direction);
        QFETCH(uint, length);
        QFETCH(bool, answered);
        FakeDriveBus bus;
        FakeDrive &drive = bus.addDrive().model("ZPK0512").serial("SN").firmware("S9FM02.1");
        // Only the IDENTIFY PACKET DEVICE row makes the fake a packet device, so that this one A1
        // request also completes.
        drive.packetDevice = request[0] == char(ata::kCmdIdentifyPacketDevice);
        OpenDrive open(drive);
        drive_cmd_args args{};
        std::memcpy(args.header, request.constData(), 4);
        // A timeout of 0 leaves the default in place, which the recorded 15000 ms below shows.
        QCOMPARE(do_drive_cmd(open.fd(), args.bytes(), 0), answered ? 0 : -1);

        const auto calls = bus.calls();
        // A refused request leaves a second call, the HDIO_DRIVE_CMD fallback; only the first,
        // SG_IO call is checked in detail.
        QCOMPARE(calls.size(), size_t(answered ? 1 : 2));
        QCOMPARE(calls[0].request, ata::kSgIo);
        // Compared as spaced hex so that a failure prints both CDBs readably.
        QCOMPARE(calls[0].cdb.toHex(' '), cdb.toHex(' '));
        QCOMPARE(calls[0].dxferDirection, direction);
        QCOMPARE(calls[0].dxferLen, length);
        QCOMPARE(calls[0].timeoutMs, 15000u);
        QCOMPARE(calls[0].packId, packId);
        if (!answered) QCOMPARE(calls[1].request, ata::kHdioDriveCmd);
    }

    void callerTimeout() {
        FakeDriveBus bus;
        OpenDrive open(bus.addDrive());
        drive_cmd_args args{};
        args.header[0] = ata::kCmdIdentifyDevice;
        args.header[3] = 1;
        // The timeout argument counts seconds: 3 becomes 3000 ms on the SG_IO call, where 0 gives
        // 15000.
        QCOMPARE(do_drive_cmd(open.fd(), args.bytes(), 3), 0);
        QCOMPARE(bus.calls().at(0).timeoutMs, 3000u);
    }

    // A 48-bit non-data command: CK_COND brings the registers back, high bytes included.
    void nonData48ReadsBackAllRegisters() {
        FakeDriveBus bus;
        OpenDrive open(bus.addDrive());
        ata_tf tf;
        // 0x27 always takes 48-bit form; LBA 0x123456789ABC and count 0x0102 split into extended
        // and low bytes in the CDB.
        tf_init(&tf, 0x27, Q_UINT64_C(0x123456789ABC), 0x0102);
        // A value in previous.feature must reach CDB byte 3, and the read-back registers must then
        // overwrite it with 0.
        tf.previous.feature = 0x77;
        QCOMPARE(sg16(open.fd(), 0, 0, &tf, nullptr, 0, 0), 0);
        const auto call = bus.calls().at(0);
        // Byte 1 0x07 is non-data with extend, and byte 2 0x20 asks for the registers back. Then
        // come features 77 00, count 01 02, and LBA 56 BC, 34 9A, 12 78, each extended byte before
        // its low byte.
        QCOMPARE(call.cdb.toHex(' '),
                 hex("85 07 20 77 00 01 02 56 BC 34 9A 12 78 40 27 00").toHex(' '));
        QCOMPARE(call.dxferDirection, SG_DXFER_NONE);
        QCOMPARE(call.dxferLen, 0u);
        // The pack id holds the low 32 bits of the LBA, 0x56789ABC.
        QCOMPARE(call.packId, int(0x56789ABC));
        QCOMPARE(tf.is_lba48, 1);
        // The fake completes with status 0x50, and the LBA and count come back as sent.
        QCOMPARE(tf.status, 0x50);
        QCOMPARE(tf.previous.feature, 0);
        QCOMPARE(tf.previous.sector_count, 0x01);
        QCOMPARE(tf.current.sector_count, 0x02);
        QCOMPARE(tf_to_lba(&tf), Q_UINT64_C(0x123456789ABC));
    }

    // Protocol, transfer flags and direction for each kind of transfer.
    void transferKinds_data() {
        QTest::addColumn<int>("dma");
        QTest::addColumn<int>("rw");
        QTest::addColumn<uint>("length");
        QTest::addColumn<int>("byte1");
        QTest::addColumn<int>("byte2");
        QTest::addColumn<int>("direction");
        // Byte 2 0x0E is data from the device with the length in blocks from the count. 0x06 drops
        // the direction bit for writes. 0x20 replaces both when no data moves.
        QTest::newRow("PIO data-in") << 0 << 0 << 512u << 0x08 << 0x0E << SG_DXFER_FROM_DEV;
        QTest::newRow("PIO data-out") << 0 << 1 << 512u << 0x0A << 0x06 << SG_DXFER_TO_DEV;
        QTest::newRow("DMA in") << 1 << 0 << 512u << 0x0C << 0x0E << SG_DXFER_FROM_DEV;
        QTest::newRow("DMA out") << 1 << 1 << 512u << 0x0C << 0x06 << SG_DXFER_TO_DEV;
        // With no data the protocol is non-data (0x06) whatever dma and rw say, and the direction
        // is none.
        QTest::newRow("DMA without data") << 1 << 0 << 0u << 0x06 << 0x20 << SG_DXFER_NONE;
        QTest::newRow("write without data") << 0 << 1 << 0u << 0x06 << 0x20 << SG_DXFER_NONE;
    }
    void transferKinds() {
        QFETCH(int, dma);
        QFETCH(int, rw);
        QFETCH(uint, length);
        QFETCH(int, byte1);
        QFETCH(int, byte2);
        QFETCH(int, direction);
        FakeDriveBus bus;
        OpenDrive open(bus.addDrive());
        ata_tf tf;
        // 0xC8 at LBA 0 for one sector stays 28-bit, so no row expects the extend bit.
        tf_init(&tf, 0xC8, 0, 1);
        unsigned char data[512];
        // The 0xEE fill shows whether sg16 zeroes the buffer before the call.
        std::memset(data, 0xEE, sizeof data);
        // The return value is not checked; only the recorded request matters here.
        sg16(open.fd(), rw, dma, &tf, data, length, 0);
        const auto call = bus.calls().at(0);
        QCOMPARE(int(static_cast<unsigned char>(call.cdb[1])), byte1);
        QCOMPARE(int(static_cast<unsigned char>(call.cdb[2])), byte2);
        QCOMPARE(call.dxferDirection, direction);
        QCOMPARE(call.dxferLen, length);
        // Only a read clears the data area first.
        QCOMPARE(data[0], (length && !rw) ? 0x00 : 0xEE);
    }

    // How sg16 judges a completion, one IDENTIFY DEVICE each.
    void completion_data() {
        QTest::addColumn<Fault>("fault");
        // errno, status, lengths (0xLLDD) or a patched sense byte (0xOOVV: offset, value),
        // as the fault needs
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("rc");
        QTest::addColumn<int>("err");
        QTest::addColumn<int>("status");  // returned Status register when rc is 0
        QTest::addColumn<int>("lba48");   // returned is_lba48 when rc is 0

        // With no sense data the registers read back as zeros, so Device and count are 0 too,
        // unlike the rows that carry sense.
        QTest::newRow("GOOD without sense: registers all 0")
            << Fault::None << 0 << 0 << 0 << 0 << 0;
        // 0x0E0C sets additional sense length 14 and descriptor length 12; lowering either by one
        // fails, while 24 and 14 pass.
        QTest::newRow("descriptor 14 / 0x0C passes")
            << Fault::ShortDescriptor << 0x0E0C << 0 << 0 << 0x50 << 0;
        QTest::newRow("additional length 13 fails")
            << Fault::ShortDescriptor << 0x0D0C << -1 << EBADE << 0 << 0;
        QTest::newRow("descriptor length 0x0B fails")
            << Fault::ShortDescriptor << 0x0E0B << -1 << EBADE << 0 << 0;
        QTest::newRow("longer lengths pass")
            << Fault::ShortDescriptor << 0x180E << 0 << 0 << 0x50 << 0;
        QTest::newRow("fixed-format sense fails")
            << Fault::FixedSense << 0 << -1 << EBADE << 0 << 0;
        // 0x0073 patches byte 0, the response code.
        QTest::newRow("response code 0x73 fails")
            << Fault::PatchedSense << 0x0073 << -1 << EBADE << 0 << 0;
        for (int code : {0x00, 0x01, 0x02, 0x08, 0x0A, 0x89}) {
            // 0x08xx patches byte 8, the first descriptor's code; each of these codes is refused.
            QTest::addRow("descriptor code 0x%02X fails", code)
                << Fault::PatchedSense << (0x0800 | code) << -1 << EBADE << 0 << 0;
        }
        // The device, not the command sent, says which register form came back.
        QTest::newRow("EXTEND bit read back")
            << Fault::PatchedSense << 0x0A01 << 0 << 0 << 0x50 << 1;
        // Each value is 0x08 with further bits set, and each fails with EBADE; 0x06 below lacks
        // 0x08 and fails too.
        for (int driver : {0x18, 0x28, 0x48, 0x88, 0x09, 0x0C}) {
            QTest::addRow("driver status 0x%02X", driver)
                << Fault::DriverStatusExtra << driver << -1 << EBADE << 0 << 0;
        }
        QTest::newRow("driver status without DRIVER_SENSE")
            << Fault::DriverStatusExtra << 0x06 << -1 << EBADE << 0 << 0;
        for (int scsi : {0x08, 0x18, 0x28, 0x04}) {
            QTest::addRow("SCSI status 0x%02X", scsi)
                << Fault::BadScsiStatus << scsi << -1 << EBADE << 0 << 0;
        }
        for (int host : {0x01, 0x03, 0x07}) {
            QTest::addRow("host status 0x%02X", host)
                << Fault::HostError << host << -1 << EBADE << 0 << 0;
        }
        // ioctl errors pass through unchanged as errno, with rc -1.
        for (int e : {EINVAL, ENODEV, EIO, EACCES}) {
            QTest::addRow("ioctl fails with %s", strerror(e))
                << Fault::IoctlErrno << e << -1 << e << 0 << 0;
        }
    }
    void completion() {
        QFETCH(Fault, fault);
        QFETCH(int, value);
        QFETCH(int, rc);
        QFETCH(int, err);
        QFETCH(int, status);
        QFETCH(int, lba48);
        FakeDriveBus bus;
        FakeDrive &drive = bus.addDrive().model("ZPK0512");
        drive.fault = fault;
        // One value feeds every fault field, and each fault reads only its own. For example,
        // 0x0E0C gives sense length 0x0E and descriptor length 0x0C, and 0x0A01 gives offset 10
        // and value 1.
        drive.faultErrno = value;
        drive.faultScsiStatus = static_cast<unsigned char>(value);
        drive.faultHostStatus = static_cast<unsigned short>(value);
        drive.faultDriverStatus = static_cast<unsigned short>(value);
        drive.faultSenseLength = static_cast<unsigned char>(value >> 8);
        drive.faultDescriptorLength = static_cast<unsigned char>(value & 0xFF);
        drive.faultSenseOffset = value >> 8;
        drive.faultSenseValue = static_cast<unsigned char>(value & 0xFF);
        OpenDrive open(drive);

        ata_tf tf;
        tf_init(&tf, ata::kCmdIdentifyDevice, 0, 1);
        IdentifyData data;
        // The 0xEE fill lets the final memcmp show that the data came from drive.identify.
        std::memset(&data, 0xEE, sizeof data);
        // Cleared so that a stale errno cannot match the expected one.
        errno = 0;
        QCOMPARE(sg16(open.fd(), 0, 0, &tf, &data, sizeof data, 0), rc);
        if (rc != 0) {
            QCOMPARE(errno, err);
            return;
        }
        QCOMPARE(tf.status, status);
        QCOMPARE(tf.is_lba48, lba48);
        QCOMPARE(tf.error, 0);
        // Rows with sense echo the sent Device 0x40 and count 1, while the no-sense row returns
        // zeros.
        QCOMPARE(tf.device, status ? 0x40 : 0x00);
        QCOMPARE(tf.current.sector_count, status ? 1 : 0);
        QCOMPARE(std::memcmp(&data, &drive.identify, sizeof data), 0);
    }

    // A drive that aborts still completes: registers come back, data stays zero.
    void abortedCommandCountsAsDone() {
        FakeDriveBus bus;
        FakeDrive &drive = bus.addDrive().model("ZPK0512");
        // The drive then aborts IDENTIFY: status 0x51 carries ERR and error 0x04 is ABRT, yet sg16
        // still returns 0.
        drive.answersIdentify = false;
        OpenDrive open(drive);
        ata_tf tf;
        tf_init(&tf, ata::kCmdIdentifyDevice, 0, 1);
        IdentifyData data;
        std::memset(&data, 0xEE, sizeof data);
        QCOMPARE(sg16(open.fd(), 0, 0, &tf, &data, sizeof data, 0), 0);
        QCOMPARE(tf.status, 0x51);
        QCOMPARE(tf.error, 0x04);
        const IdentifyData zeros{};
        // The buffer holds zeros rather than the 0xEE fill.
        QCOMPARE(std::memcmp(&data, &zeros, sizeof data), 0);
    }

    // Fallback and header write-back of do_drive_cmd, for IDENTIFY DEVICE.
    void driveCmd_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("faultErrno");
        QTest::addColumn<bool>("fallbackAnswers");
        QTest::addColumn<bool>("answers");  // the drive completes IDENTIFY without ERR
        QTest::addColumn<int>("rc");
        QTest::addColumn<int>("err");
        QTest::addColumn<bool>("fellBack");
        QTest::addColumn<QByteArray>("header");  // args[0..3] after the call
        QTest::addColumn<bool>("gotData");

        // The written-back header is args[0] status, args[1] error, args[2] count, with args[3] as
        // before. GOOD without sense reads back all-zero registers, giving 00 00 00 01.
        QTest::newRow("GOOD: zero registers written back")
            << Fault::None << 0 << false << true << 0 << 0 << false << hex("00000001") << true;
        QTest::newRow("aborted: status and error written back")
            << Fault::None << 0 << false << false << 0 << 0 << false << hex("51040101") << false;
        // An EINVAL from SG_IO moves on to HDIO_DRIVE_CMD, and the header stays as sent.
        QTest::newRow("EINVAL falls back, kernel answers")
            << Fault::IoctlErrno << EINVAL << true << true << 0 << 0 << true << hex("EC000001")
            << true;
        QTest::newRow("ENODEV falls back, fallback refused")
            << Fault::IoctlErrno << ENODEV << false << true << -1 << EIO << true << hex("EC000001")
            << false;
        QTest::newRow("bad SCSI status falls back") << Fault::BadScsiStatus << 0 << true << true
                                                    << 0 << 0 << true << hex("EC000001") << true;
        QTest::newRow("host error falls back") << Fault::HostError << 0 << false << true << -1
                                               << EIO << true << hex("EC000001") << false;
        QTest::newRow("unusable sense falls back") << Fault::ShortDescriptor << 0 << true << true
                                                   << 0 << 0 << true << hex("EC000001") << true;
        // EIO does not fall back, but it still writes back status 0, error 0 and count 1 from the
        // registers as sent.
        QTest::newRow("EIO writes back the registers as sent")
            << Fault::IoctlErrno << EIO << true << true << -1 << EIO << false << hex("00000101")
            << false;
        // EACCES is returned as errno with no second call and no write-back.
        QTest::newRow("other errno fails, header untouched")
            << Fault::IoctlErrno << EACCES << true << true << -1 << EACCES << false
            << hex("EC000001") << false;
    }
    void driveCmd() {
        QFETCH(Fault, fault);
        QFETCH(int, faultErrno);
        QFETCH(bool, fallbackAnswers);
        QFETCH(bool, answers);
        QFETCH(int, rc);
        QFETCH(int, err);
        QFETCH(bool, fellBack);
        QFETCH(QByteArray, header);
        QFETCH(bool, gotData);
        FakeDriveBus bus;
        FakeDrive &drive = bus.addDrive().model("ZPK0512").serial("S123");
        drive.fault = fault;
        drive.faultErrno = faultErrno;
        drive.fallbackAnswers = fallbackAnswers;
        drive.answersIdentify = answers;
        OpenDrive open(drive);

        drive_cmd_args args{};
        args.header[0] = ata::kCmdIdentifyDevice;
        args.header[3] = 1;
        errno = 0;
        QCOMPARE(do_drive_cmd(open.fd(), args.bytes(), 0), rc);
        if (rc != 0) QCOMPARE(errno, err);
        const auto calls = bus.calls();
        QCOMPARE(calls.size(), size_t(fellBack ? 2 : 1));
        QCOMPARE(calls[0].request, ata::kSgIo);
        if (fellBack) {
            QCOMPARE(calls[1].request, ata::kHdioDriveCmd);
            // The fallback receives the four header bytes as they were sent.
            QCOMPARE(calls[1].cdb.toHex(), QByteArray("ec000001"));
        }
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(args.header), 4).toHex(' '),
                 header.toHex(' '));
        // args.data follows the header; its first 512 bytes match the drive's IDENTIFY data only
        // when a call delivered it.
        const bool same = std::memcmp(args.data, drive.identify.bytes, 512) == 0;
        QCOMPARE(same, gotData);
    }
};

// Runs the slots without creating an application object, since none of them needs an event loop.
QTEST_APPLESS_MAIN(TestAta)
#include "test_ata.moc"
