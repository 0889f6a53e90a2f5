// A fake SAT drive for tests: answers SG_IO ATA PASS-THROUGH (16) the way Linux's
// libata translation does, from programmed IDENTIFY, SMART data and threshold
// blocks, and plays scripted faults.
//
// A FakeDriveBus owns a short, digit-free temporary directory. Each drive is a
// regular file in it (so open() and lseek() work on it); the bus installs the
// drive layer's ioctl hook and redirects the device listing and the mount table
// to files of its own. One bus per test at a time: the hook is a plain function,
// so the live bus is process-wide; drives are read under the bus's lock, so two
// threads may read at once, but program a drive before reading it.
//
// Typical use:
//     FakeDriveBus bus;
//     bus.addDrive("sda").model("ZPK0512GB").serial("AA01").firmware("S9FM02.1")
//         .attribute(0xC2, 100, 100, 38).threshold(0x05, 10);
//     bus.setMountTable(bus.dir() + "/sda1 /mnt ext4 rw 0 0\n");
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <vector>

#include "blocks.h"

class FakeDrive {
public:
    explicit FakeDrive(const QString &path);

    QString path() const { return path_; }
    QByteArray pathBytes() const { return path_.toLocal8Bit(); }

    // IDENTIFY text fields are written as ATA pads them (blanks up to the field's length).
    FakeDrive &model(const QString &text);
    FakeDrive &serial(const QString &text);
    FakeDrive &firmware(const QString &text);
    FakeDrive &identifyWord(int word, uint16_t value);
    // A text field's characters exactly as given, first character in the high byte of the
    // field's first word: no padding (the field's later bytes stay as they are), anything
    // past the field's end cut. For drives and bridges that do not pad as ATA says.
    FakeDrive &textField(int word, int words, const QByteArray &chars);

    // Next free entry of the SMART data block, or the entry already holding id.
    FakeDrive &attribute(unsigned char id, unsigned char value, unsigned char worst, uint64_t raw,
                         unsigned char vendorByte = 0);
    // Raw bytes at an offset inside the attribute's entry (creates the entry).
    FakeDrive &attributeBytes(unsigned char id, int entryOffset, const QByteArray &bytes);
    FakeDrive &threshold(unsigned char id, unsigned char value);
    FakeDrive &smartBytes(int offset, const QByteArray &bytes);  // anywhere in the data block
    FakeDrive &smiController(const QString &name);               // at byte 400 of the data block

    // Whole blocks, for crafted tests.
    IdentifyData identify{};
    SMARTData smart{};
    SMARTThreshold thresholds{};

    // Behaviour switches. A command the drive aborts completes with ERR in a valid
    // status descriptor, which the drive layer counts as done (an all-zero block).
    bool answersIdentify = true;    // false: IDENTIFY DEVICE and PACKET DEVICE both abort
    bool answersSmart = true;       // false: SMART reads abort (ERR in a valid descriptor)
    bool answersThresholds = true;  // false: SMART READ THRESHOLDS aborts
    bool packetDevice = false;      // true: IDENTIFY DEVICE aborts, PACKET DEVICE answers

    enum class Fault {
        None,
        IoctlErrno,         // SG_IO itself fails with faultErrno
        BadScsiStatus,      // status byte neither GOOD nor CHECK CONDITION
        HostError,          // host_status non-zero
        DriverStatusExtra,  // driver_status 0x08 with suggestion bits
        FixedSense,         // DRIVER_SENSE with fixed-format sense (0x70), no data
        ShortDescriptor,    // CHECK CONDITION, data sent, descriptor lengths below
        PatchedSense,       // CHECK CONDITION, data sent, one sense byte changed as below
        QuestionableSense,  // GOOD, driver_status 0, the stale sense bytes below, data sent
    };
    Fault fault = Fault::None;
    int faultErrno = 0;
    unsigned char faultScsiStatus = 0x08;     // BadScsiStatus: BUSY
    unsigned short faultHostStatus = 0x07;    // HostError: DID_ERROR
    unsigned short faultDriverStatus = 0x18;  // DriverStatusExtra: DRIVER_SENSE | SUGGEST_RETRY
    // ShortDescriptor: the lengths written (14 and 0x0C make the descriptor valid).
    unsigned char faultSenseLength = 13;
    unsigned char faultDescriptorLength = 0x0C;
    // PatchedSense: sense byte faultSenseOffset (0 the response code, 8 the descriptor
    // code, 10 the descriptor's EXTEND byte) becomes faultSenseValue.
    int faultSenseOffset = 0;
    unsigned char faultSenseValue = 0x73;
    // QuestionableSense: what the sense buffer holds (by default stale fixed-format sense).
    QByteArray faultStaleSense =
        QByteArray::fromHex("70 00 00 00 00 00 00 0A 00 00 00 00 00 00 00 00 00 00");
    // Commands the fault applies to (0 = all); e.g. ata::kCmdSmart.
    unsigned char faultCommand = 0;
    // How many more commands the fault hits; -1 = every one.
    int faultTimes = -1;
    // How the HDIO_DRIVE_CMD fallback answers: true fills the request like the kernel.
    bool fallbackAnswers = false;
    // Each command is answered this long after it was sent (a slow drive); the bus's
    // lock is not held meanwhile.
    int answerDelayMs = 0;
    int fallbackErrno = EIO;

    // Scripts a device that answers neither the pass-through nor the fallback (a
    // bridge without SAT): every read of it gives no data.
    FakeDrive &refusesCommands();

private:
    QString path_;
};

class FakeDriveBus {
public:
    FakeDriveBus();
    ~FakeDriveBus();
    FakeDriveBus(const FakeDriveBus &) = delete;
    FakeDriveBus &operator=(const FakeDriveBus &) = delete;

    // True while a bus is installed.
    static bool IsLive();

    QString dir() const;  // digit-free, short enough for 19-character device paths

    // A drive node named name in dir(), sized sizeBytes (sparse), listed by the device listing.
    FakeDrive &addDrive(const QString &name = QStringLiteral("sda"),
                        qint64 sizeBytes = 64 * 1024 * 1024);
    // A listed node without a drive behind it (a partition node, say).
    void addListedNode(const QString &name);
    // The lines that the redirected device listing prints, in order.
    QStringList listing() const;
    // Replaces them (lines need no node behind them).
    void setListing(const QStringList &lines);
    // How many times the device listing has run.
    int listingRuns() const;
    // A symbolic link at dir()/name (sub-folders made as needed) to target; its path.
    QString addLink(const QString &name, const QString &target);

    // Content of the redirected mount table (empty until set).
    void setMountTable(const QString &text);
    QString mountTablePath() const;

    // The command blocks seen, in order.
    struct Call {
        QString path;
        unsigned long request;  // SG_IO or HDIO_DRIVE_CMD
        QByteArray cdb;         // 16 bytes for SG_IO
        int dxferDirection = 0;
        unsigned dxferLen = 0;
        unsigned timeoutMs = 0;
        int packId = 0;
    };
    std::vector<Call> calls() const;
    // Commands sent and not answered yet (held by answerDelayMs).
    int commandsInFlight() const;
    void clearCalls();

    FakeDrive *find(const QString &path);

    // Hot-plug: the drive at newcomer.path() becomes newcomer, all of it at once, as
    // another drive in the same bay would (safe while other threads read drives).
    void swapDrive(const FakeDrive &newcomer);

private:
    static int ioctlHook(int fd, unsigned long request, void *arg);
    struct Impl;
    std::unique_ptr<Impl> d;
};
