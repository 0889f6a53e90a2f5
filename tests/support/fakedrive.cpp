// The fake SAT drive: a regular file per drive, answered through the drive
// layer's ioctl hook the way libata translates ATA PASS-THROUGH (16).
#include "fakedrive.h"

#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <chrono>

#include "ata.h"
#include "sysio.h"

namespace {

// One sector; every data transfer the fake drive answers is exactly this size.
constexpr int kSector = 512;

// ATA registers after a command.
constexpr unsigned char kStatusOk = 0x50;     // DRDY | DSC
constexpr unsigned char kStatusError = 0x51;  // DRDY | DSC | ERR
constexpr unsigned char kErrorAbort = 0x04;   // ABRT

// SCSI side of a completion.
constexpr unsigned char kCheckCondition = 0x02;
// Set in driver_status together with a check condition to say that sense bytes were written.
constexpr unsigned short kDriverSense = 0x08;
constexpr unsigned char kKeyRecovered = 0x01;
constexpr unsigned char kKeyIllegalRequest = 0x05;
constexpr unsigned char kKeyAborted = 0x0B;
constexpr unsigned char kAscInvalidOpcode = 0x20;
constexpr unsigned char kAscInvalidField = 0x24;

// Protocols of command byte 1 (unshifted) and flags of byte 2.
constexpr int kProtoNonData = 3, kProtoPioIn = 4, kProtoPioOut = 5, kProtoDma = 6;
// In byte 2, T_DIR set means data from the device, BYT_BLOK counts the transfer in blocks, and
// CK_COND asks for the registers back even when the command succeeds.
constexpr unsigned char kTDir = 0x08, kBytBlok = 0x04, kCkCond = 0x20;

// Character i of a text field sits in byte i ^ 1: the high byte of each word comes first.
void putChars(unsigned char *field, int words, const QByteArray &chars) {
    // Writing stops at the string's end or the field's end, so bytes past a short string keep
    // their old values; "ABC" into two words sets bytes 1, 0 and 2 to A, B and C and leaves byte
    // 3.
    for (int i = 0; i < chars.size() && i < 2 * words; ++i)
        field[i ^ 1] = static_cast<unsigned char>(chars[i]);
}

void putText(unsigned char *field, int words, const QString &text) {
    // Unlike putChars, the whole field is written: shorter text is padded with spaces and longer
    // text is cut to 2 * words characters.
    putChars(field, words, text.toLatin1().leftJustified(2 * words, ' ', true));
}

// Reuses the entry already carrying this id, else claims the first entry whose id is 0, so
// repeated calls for one id update one slot and new ids fill slots in call order; the same
// template serves both the attribute and the threshold tables.
template <typename Entry>
Entry *entryFor(Entry (&entries)[kSmartEntries], unsigned char id) {
    for (Entry &e : entries) {
        if (e.attr_id == id) return &e;
    }
    for (Entry &e : entries) {
        if (e.attr_id == 0) {
            e.attr_id = id;
            return &e;
        }
    }
    qFatal("fake drive: all %d attribute entries are in use", kSmartEntries);
}

// Offsets count from the start of the block; any byte that would fall outside the 512-byte sector
// stops the run.
void putBytes(unsigned char *block, int offset, const QByteArray &bytes) {
    for (int i = 0; i < bytes.size(); ++i) {
        const int at = offset + i;
        if (at < 0 || at >= kSector) qFatal("fake drive: byte %d outside the block", at);
        block[at] = static_cast<unsigned char>(bytes[i]);
    }
}

// Lowercase letters only, used for the name of the bus's temporary directory.
QString randomLetters(int n) {
    QString s;
    for (int i = 0; i < n; ++i) s += QChar('a' + QRandomGenerator::global()->bounded(26));
    return s;
}

}  // namespace

FakeDrive::FakeDrive(const QString &path) : path_(path) {}

FakeDrive &FakeDrive::model(const QString &text) {
    // Word numbers from identify:: become byte offsets by doubling, as each word is two bytes.
    putText(identify.bytes + 2 * identify::kModelWord, identify::kModelWords, text);
    return *this;
}

FakeDrive &FakeDrive::serial(const QString &text) {
    putText(identify.bytes + 2 * identify::kSerialWord, identify::kSerialWords, text);
    return *this;
}

FakeDrive &FakeDrive::firmware(const QString &text) {
    putText(identify.bytes + 2 * identify::kFirmwareWord, identify::kFirmwareWords, text);
    return *this;
}

// Stored low byte first: 0xABCD at word 129 puts 0xCD in byte 258 and 0xAB in byte 259.
FakeDrive &FakeDrive::identifyWord(int word, uint16_t value) {
    identify.bytes[2 * word] = value & 0xFF;
    identify.bytes[2 * word + 1] = value >> 8;
    return *this;
}

FakeDrive &FakeDrive::textField(int word, int words, const QByteArray &chars) {
    // The bound is the 256 words of the identify block; the characters go in as given, with no
    // padding, so unwritten bytes of the field stay as they were.
    if (word < 0 || words < 0 || word + words > 256) qFatal("fake drive: field outside the block");
    putChars(identify.bytes + 2 * word, words, chars);
    return *this;
}

FakeDrive &FakeDrive::attribute(unsigned char id, unsigned char value, unsigned char worst,
                                uint64_t raw, unsigned char vendorByte) {
    SMARTAttributeEntry *e = entryFor(smart.entries, id);
    e->value = value;
    e->worst = worst;
    // Only the low six bytes of raw are kept, lowest first: 0x0000'003C'0014'0021 gives raw bytes
    // 21 00 14 00 3C 00.
    for (int k = 0; k < 6; ++k) e->raw[k] = (raw >> (8 * k)) & 0xFF;
    e->vendor = vendorByte;
    return *this;
}

FakeDrive &FakeDrive::attributeBytes(unsigned char id, int entryOffset, const QByteArray &bytes) {
    SMARTAttributeEntry *e = entryFor(smart.entries, id);
    // The entry's byte offset inside the SMART block, found by pointer difference; entryOffset
    // counts from there, and putBytes checks only the sum, so bytes may run on into the following
    // entries.
    const int entryStart = int(reinterpret_cast<unsigned char *>(e) - smart.bytes());
    putBytes(smart.bytes(), entryStart + entryOffset, bytes);
    return *this;
}

FakeDrive &FakeDrive::threshold(unsigned char id, unsigned char value) {
    // Thresholds live in their own table, so an id set here claims a slot there independent of the
    // attribute table.
    entryFor(thresholds.entries, id)->threshold = value;
    return *this;
}

FakeDrive &FakeDrive::smartBytes(int offset, const QByteArray &bytes) {
    putBytes(smart.bytes(), offset, bytes);
    return *this;
}

FakeDrive &FakeDrive::smiController(const QString &name) {
    // The name is written with a terminating NUL byte.
    return smartBytes(kSmiControllerOffset, name.toLatin1() + '\0');
}

FakeDrive &FakeDrive::refusesCommands() {
    // A faultCommand of 0 matches every command, so each SG_IO gets ILLEGAL REQUEST sense while
    // faultTimes allows, and HDIO_DRIVE_CMD fails with ENOTTY.
    fault = Fault::FixedSense;
    faultCommand = 0;
    fallbackAnswers = false;
    fallbackErrno = ENOTTY;
    return *this;
}

// State shared by the test thread and hook calls from any thread, guarded by mutex except the
// atomic inFlight; dir, listCommand and mountTable are kept here because their constData pointers
// are handed to drive_io and must stay valid while the bus lives.
struct FakeDriveBus::Impl {
    QString dir;
    QByteArray listCommand;
    QByteArray mountTable;
    QStringList listing;
    std::vector<std::unique_ptr<FakeDrive>> drives;
    std::vector<Call> calls;
    mutable std::mutex mutex;
    std::atomic<int> inFlight{0};

    // Rewrites the whole listing file, one path per line.
    void writeListing() const {
        QFile f(dir + "/listing");
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("fake bus: listing");
        for (const QString &line : listing) f.write(line.toLocal8Bit() + '\n');
    }

    // Matches an fd to a drive by the path the kernel reports for it, which is why the directory
    // is canonicalised; readlink does not terminate the string, so its length n is used; an fd of
    // no served drive gives null and the real ioctl runs.
    FakeDrive *driveOf(int fd) {
        char link[64], target[4096];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = ::readlink(link, target, sizeof target - 1);
        if (n <= 0) return nullptr;
        const QString path = QString::fromLocal8Bit(target, int(n));
        for (auto &d : drives) {
            if (d->path() == path) return d.get();
        }
        return nullptr;
    }

    int ioctl(int fd, unsigned long request, void *arg);
    int sgIo(FakeDrive &d, sg_io_hdr_t *io);
    int driveCmd(FakeDrive &d, unsigned char *args);
};

namespace {

// The hook is a plain function, so the live bus is process-wide.
std::atomic<FakeDriveBus *> gBus{nullptr};

// What the drive does with one ATA command.
struct Outcome {
    bool aborted = false;
    const unsigned char *data = nullptr;  // one sector read from the drive, if any
};

// Identify is answered only when the drive's packet flag matches the command; SMART needs the
// signature in LBA mid and high. Any command left without data, or given data without a one-sector
// read, aborts: IDENTIFY sent as non-data sets data, then clears it and aborts, and SMART with a
// wrong signature aborts whatever the transfer.
Outcome execute(const FakeDrive &d, unsigned char command, unsigned char feature,
                unsigned char lbaMid, unsigned char lbaHigh, bool oneSectorIn) {
    Outcome o;
    switch (command) {
        case ata::kCmdIdentifyDevice:
            if (d.answersIdentify && !d.packetDevice) o.data = d.identify.bytes;
            break;
        case ata::kCmdIdentifyPacketDevice:
            if (d.answersIdentify && d.packetDevice) o.data = d.identify.bytes;
            break;
        case ata::kCmdSmart:
            if (lbaMid != ata::kSmartLbaMid || lbaHigh != ata::kSmartLbaHigh) break;
            if (feature == ata::kSmartReadData && d.answersSmart) {
                o.data = d.smart.bytes();
            } else if (feature == ata::kSmartReadThresholds && d.answersSmart &&
                       d.answersThresholds) {
                o.data = d.thresholds.bytes();
            } else if (feature != ata::kSmartReadData && feature != ata::kSmartReadThresholds &&
                       !oneSectorIn) {
                return o;  // other SMART subcommands: non-data, done
            }
            break;
        default:
            if (!oneSectorIn) return o;  // unknown non-data commands just complete
            break;
    }
    // A data command sent without its one sector (or refused) aborts.
    if (!o.data || !oneSectorIn) {
        o.data = nullptr;
        o.aborted = true;
    }
    return o;
}

void putSense(sg_io_hdr_t *io, const unsigned char *sense, int len) {
    // The sense is cut to the caller's buffer: 22 bytes into an mx_sb_len of 16 writes 16 and
    // reports 16.
    const int n = std::min<int>(len, io->mx_sb_len);
    if (io->sbp && n > 0) std::memcpy(io->sbp, sense, size_t(n));
    io->sb_len_wr = static_cast<unsigned char>(std::max(n, 0));
}

void fixedSense(sg_io_hdr_t *io, unsigned char key, unsigned char asc) {
    unsigned char s[18] = {};
    // Fixed format: sense key in byte 2, additional length 10 in byte 7 for 18 bytes in all, ASC
    // in byte 12.
    s[0] = 0x70;
    s[2] = key;
    s[7] = 10;
    s[12] = asc;
    putSense(io, s, sizeof s);
}

void checkCondition(sg_io_hdr_t *io) {
    io->status = kCheckCondition;
    // masked_status is the status shifted right by one, 0x02 giving 0x01.
    io->masked_status = kCheckCondition >> 1;
    io->driver_status = kDriverSense;
    io->info |= SG_INFO_CHECK;
}

}  // namespace

int FakeDriveBus::ioctlHook(int fd, unsigned long request, void *arg) {
    FakeDriveBus *bus = gBus.load();
    // With no bus live the hook passes straight through to the real ioctl.
    if (!bus) return ::ioctl(fd, request, arg);
    return bus->d->ioctl(fd, request, arg);
}

int FakeDriveBus::Impl::ioctl(int fd, unsigned long request, void *arg) {
    // The delay is read under the lock but slept without it, so other threads and the test thread
    // keep going; inFlight counts the sleepers for commandsInFlight().
    int delayMs = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (FakeDrive *d = driveOf(fd)) delayMs = d->answerDelayMs;
    }
    if (delayMs > 0) {
        ++inFlight;
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        --inFlight;
    }
    // The drive is looked up again under the new lock instead of keeping the first result, since
    // its state may have been swapped during the sleep.
    std::lock_guard<std::mutex> lock(mutex);
    FakeDrive *d = driveOf(fd);
    if (!d) return ::ioctl(fd, request, arg);
    if (request == ata::kSgIo) return sgIo(*d, static_cast<sg_io_hdr_t *>(arg));
    if (request == ata::kHdioDriveCmd) return driveCmd(*d, static_cast<unsigned char *>(arg));
    errno = ENOTTY;
    return -1;
}

int FakeDriveBus::Impl::sgIo(FakeDrive &d, sg_io_hdr_t *io) {
    if (io->interface_id != 'S' || !io->cmdp || io->cmd_len > 16) {
        errno = EINVAL;
        return -1;
    }
    // Every well-formed call is recorded before any fault applies, so tests see attempts that a
    // fault then refuses; the short CDB is zero-padded to 16 bytes.
    unsigned char cdb[16] = {};
    std::memcpy(cdb, io->cmdp, io->cmd_len);
    Call call;
    call.path = d.path();
    call.request = ata::kSgIo;
    call.cdb = QByteArray(reinterpret_cast<const char *>(cdb), io->cmd_len);
    call.dxferDirection = io->dxfer_direction;
    call.dxferLen = io->dxfer_len;
    call.timeoutMs = io->timeout;
    call.packId = io->pack_id;
    calls.push_back(call);

    // The ATA command register sits in CDB byte 14.
    const unsigned char command = cdb[14];
    const bool faulty = d.fault != FakeDrive::Fault::None && d.faultTimes != 0 &&
                        (d.faultCommand == 0 || d.faultCommand == command);
    // A negative faultTimes never counts down and faults forever; faultTimes 2 faults the first
    // two matching commands and lets the third through.
    if (faulty && d.faultTimes > 0) --d.faultTimes;
    const FakeDrive::Fault fault = faulty ? d.fault : FakeDrive::Fault::None;
    // The ioctl itself fails and the header is left as the caller filled it.
    if (fault == FakeDrive::Fault::IoctlErrno) {
        errno = d.faultErrno;
        return -1;
    }

    io->status = io->masked_status = io->msg_status = 0;
    io->host_status = io->driver_status = 0;
    io->sb_len_wr = 0;
    // resid starts at the full length, meaning nothing was transferred until data is copied.
    io->resid = int(io->dxfer_len);
    io->duration = 1;
    io->info = 0;

    // These faults answer in place of the drive; the ioctl still returns 0 and the error is
    // carried in the header.
    switch (fault) {
        case FakeDrive::Fault::BadScsiStatus:
            io->status = d.faultScsiStatus;
            io->masked_status = d.faultScsiStatus >> 1;
            return 0;
        case FakeDrive::Fault::HostError:
            io->host_status = d.faultHostStatus;
            io->info |= SG_INFO_CHECK;
            return 0;
        case FakeDrive::Fault::FixedSense:
            checkCondition(io);
            fixedSense(io, kKeyIllegalRequest, kAscInvalidOpcode);
            return 0;
        default:
            break;
    }

    // The checks of the SAT translation.
    if (io->cmd_len != 16 || cdb[0] != 0x85) {
        checkCondition(io);
        fixedSense(io, kKeyIllegalRequest, kAscInvalidOpcode);
        return 0;
    }
    // Protocol is bits 1 to 4 of byte 1 and EXTEND bit 0; the count is byte 6, with byte 5 as its
    // high byte when extended, and zero means 256 or 65536 sectors, so a non-extended count of 1
    // needs a dxfer_len of 512.
    const int protocol = (cdb[1] >> 1) & 0x0F;
    const bool extend = cdb[1] & 1;
    const unsigned char flags = cdb[2];
    const int tLength = flags & 0x03;
    unsigned sectors = cdb[6] | (extend ? cdb[5] << 8 : 0);
    if (sectors == 0) sectors = extend ? 65536 : 256;
    bool valid = true;
    bool dataIn = false;
    switch (protocol) {
        case kProtoNonData:
            valid = tLength == 0 && io->dxfer_direction == SG_DXFER_NONE && io->dxfer_len == 0;
            break;
        case kProtoPioIn:
        case kProtoPioOut:
        case kProtoDma: {
            // For PIO the protocol fixes the direction and T_DIR must agree, while for DMA T_DIR
            // decides it: PIO-in with T_DIR clear fails tDirMatches and gets invalid field.
            dataIn = protocol == kProtoPioIn || (protocol == kProtoDma && (flags & kTDir));
            const bool tDirMatches = protocol == kProtoDma || bool(flags & kTDir) == dataIn;
            const int wantDirection = dataIn ? SG_DXFER_FROM_DEV : SG_DXFER_TO_DEV;
            valid = tDirMatches && tLength == 2 && (flags & kBytBlok) &&
                    io->dxfer_direction == wantDirection && io->dxferp &&
                    io->dxfer_len == sectors * kSector;
            break;
        }
        default:
            valid = false;
            break;
    }
    if (!valid) {
        checkCondition(io);
        fixedSense(io, kKeyIllegalRequest, kAscInvalidField);
        return 0;
    }

    // Only a read of exactly one sector carries data; writes and multi-sector reads reach execute
    // as non-data, so data commands abort and non-data ones complete.
    const bool oneSectorIn = dataIn && io->dxfer_len == unsigned(kSector);
    const Outcome o = execute(d, command, cdb[4], cdb[10], cdb[12], oneSectorIn);
    if (o.data) {
        std::memcpy(io->dxferp, o.data, kSector);
        io->resid = 0;
    }

    // ATA Status Return descriptor with the registers after the command.
    unsigned char sense[22] = {};
    sense[0] = 0x72;
    sense[1] = o.aborted ? kKeyAborted : kKeyRecovered;
    sense[3] = o.aborted ? 0x00 : 0x1D;  // ATA PASS THROUGH INFORMATION AVAILABLE
    // Additional length 14 covers one ATA Status Return descriptor of 2 header and 12 register
    // bytes, 22 bytes in all.
    sense[7] = 14;
    unsigned char *desc = sense + 8;
    desc[0] = 0x09;
    desc[1] = 0x0C;
    desc[2] = extend ? 1 : 0;
    desc[3] = o.aborted ? kErrorAbort : 0;
    // The input registers are echoed back, so for example the SMART signature returns in LBA mid
    // and high as sent.
    desc[4] = cdb[5];
    desc[5] = cdb[6];
    desc[6] = cdb[7];
    desc[7] = cdb[8];
    desc[8] = cdb[9];
    desc[9] = cdb[10];
    desc[10] = cdb[11];
    desc[11] = cdb[12];
    desc[12] = cdb[13];
    desc[13] = o.aborted ? kStatusError : kStatusOk;

    // These faults act after the command ran, so any data is already in the buffer; they change
    // only what is reported, and the questionable case writes old bytes with no check condition.
    switch (fault) {
        case FakeDrive::Fault::DriverStatusExtra:
            checkCondition(io);
            io->driver_status = d.faultDriverStatus;
            putSense(io, sense, sizeof sense);
            return 0;
        case FakeDrive::Fault::ShortDescriptor:
            sense[7] = d.faultSenseLength;
            desc[1] = d.faultDescriptorLength;
            checkCondition(io);
            putSense(io, sense, sizeof sense);
            return 0;
        case FakeDrive::Fault::PatchedSense:
            if (d.faultSenseOffset < 0 || d.faultSenseOffset >= int(sizeof sense))
                qFatal("fake drive: sense byte %d outside the sense data", d.faultSenseOffset);
            sense[d.faultSenseOffset] = d.faultSenseValue;
            checkCondition(io);
            putSense(io, sense, sizeof sense);
            return 0;
        case FakeDrive::Fault::QuestionableSense:
            // Sense bytes left behind without DRIVER_SENSE.
            putSense(io, reinterpret_cast<const unsigned char *>(d.faultStaleSense.constData()),
                     d.faultStaleSense.size());
            return 0;
        default:
            break;
    }

    // A successful command without CK_COND returns good status and no sense bytes.
    if (o.aborted || (flags & kCkCond)) {
        checkCondition(io);
        putSense(io, sense, sizeof sense);
    }
    return 0;
}

int FakeDriveBus::Impl::driveCmd(FakeDrive &d, unsigned char *args) {
    Call call;
    call.path = d.path();
    call.request = ata::kHdioDriveCmd;
    call.cdb = QByteArray(reinterpret_cast<const char *>(args), 4);
    // Byte 0 is the command, byte 2 the feature and byte 3 the sector count, with any data
    // following the four header bytes.
    call.dxferLen = args[3] * unsigned(kSector);
    calls.push_back(call);

    if (!d.fallbackAnswers) {
        errno = d.fallbackErrno;
        return -1;
    }
    // The kernel sets the SMART signature itself.
    const unsigned char command = args[0];
    // A one-sector read is signalled by a count of 1; SMART READ DATA with count 0 aborts and the
    // call fails with EIO.
    const Outcome o =
        execute(d, command, args[2], ata::kSmartLbaMid, ata::kSmartLbaHigh, args[3] == 1);
    // The count written back comes from byte 3 for SMART and from byte 1 otherwise.
    const unsigned char count = command == ata::kCmdSmart ? args[3] : args[1];
    if (o.data) std::memcpy(args + 4, o.data, kSector);
    // Like the kernel, the header gets the registers only when they say something:
    // after a non-data command or an error.
    if (o.aborted || args[3] == 0) {
        args[0] = o.aborted ? kStatusError : kStatusOk;
        args[1] = o.aborted ? kErrorAbort : 0;
        args[2] = count;
    }
    if (o.aborted) {
        errno = EIO;
        return -1;
    }
    return 0;
}

bool FakeDriveBus::IsLive() {
    return gBus.load() != nullptr;
}

FakeDriveBus::FakeDriveBus() : d(new Impl) {
    // Retries on name clashes up to 100 times, with a directory only the owner can enter; all
    // failing stops the run.
    for (int attempt = 0; attempt < 100 && d->dir.isEmpty(); ++attempt) {
        const QString candidate = "/tmp/kw" + randomLetters(4);
        if (::mkdir(QFile::encodeName(candidate).constData(), 0700) == 0) d->dir = candidate;
    }
    if (d->dir.isEmpty()) qFatal("fake bus: no temporary directory");
    // Canonical, so fd paths read back in driveOf compare equal when /tmp is itself a link.
    d->dir = QFileInfo(d->dir).canonicalFilePath();
    // Each run leaves a line in runs.
    d->listCommand = "echo >>" + QFile::encodeName(d->dir) + "/runs; /bin/cat " +
                     QFile::encodeName(d->dir) + "/listing";
    d->mountTable = QFile::encodeName(d->dir) + "/mtab";
    d->writeListing();
    // Starts with an empty mount table file.
    setMountTable(QString());

    FakeDriveBus *expected = nullptr;
    // A second live bus stops the run; gBus is set before the hook is installed and cleared only
    // after it is removed, so the hook finds the bus whenever it is installed.
    if (!gBus.compare_exchange_strong(expected, this)) qFatal("fake bus: one bus at a time");
    drive_io::SetIoctlHook(ioctlHook);
    drive_io::SetDeviceListCommand(d->listCommand.constData());
    drive_io::SetMountTablePath(d->mountTable.constData());
}

FakeDriveBus::~FakeDriveBus() {
    drive_io::SetIoctlHook(nullptr);
    drive_io::SetDeviceListCommand(nullptr);
    drive_io::SetMountTablePath(nullptr);
    gBus.store(nullptr);
    // Removes the drive files, listing, runs file and mount table with the directory.
    QDir(d->dir).removeRecursively();
}

QString FakeDriveBus::dir() const {
    return d->dir;
}

int FakeDriveBus::listingRuns() const {
    QFile runs(d->dir + "/runs");
    // Zero when the list command never ran.
    return runs.open(QIODevice::ReadOnly) ? int(runs.readAll().count('\n')) : 0;
}

FakeDrive &FakeDriveBus::addDrive(const QString &name, qint64 sizeBytes) {
    const QString path = d->dir + '/' + name;
    // O_TRUNC resets a file left at the same path; ftruncate gives it sizeBytes.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::ftruncate(fd, sizeBytes) != 0)
        qFatal("fake bus: drive file %s", qPrintable(path));
    ::close(fd);
    std::lock_guard<std::mutex> lock(d->mutex);
    d->drives.push_back(std::make_unique<FakeDrive>(path));
    d->listing << path;
    d->writeListing();
    // The drive is heap-held by unique_ptr, so this reference stays valid when later drives grow
    // the vector.
    return *d->drives.back();
}

// A listed plain file that is no served drive, so ioctls on it reach the real ioctl.
void FakeDriveBus::addListedNode(const QString &name) {
    const QString path = d->dir + '/' + name;
    QFile node(path);
    if (!node.open(QIODevice::WriteOnly)) qFatal("fake bus: node %s", qPrintable(path));
    std::lock_guard<std::mutex> lock(d->mutex);
    d->listing << path;
    d->writeListing();
}

QStringList FakeDriveBus::listing() const {
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->listing;
}

// The lines replace the listing as given; they may name paths that do not exist.
void FakeDriveBus::setListing(const QStringList &lines) {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->listing = lines;
    d->writeListing();
}

// Links are not listed; an fd opened through one resolves to its target, so driveOf still finds
// the drive behind it.
QString FakeDriveBus::addLink(const QString &name, const QString &target) {
    const QString path = d->dir + '/' + name;
    QDir().mkpath(QFileInfo(path).path());
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) != 0)
        qFatal("fake bus: link %s", qPrintable(path));
    return path;
}

void FakeDriveBus::setMountTable(const QString &text) {
    QFile f(QFile::decodeName(d->mountTable));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("fake bus: mount table");
    f.write(text.toLocal8Bit());
}

QString FakeDriveBus::mountTablePath() const {
    return QFile::decodeName(d->mountTable);
}

// Hook calls now sleeping in a drive's answer delay.
int FakeDriveBus::commandsInFlight() const {
    return d->inFlight.load();
}

std::vector<FakeDriveBus::Call> FakeDriveBus::calls() const {
    std::lock_guard<std::mutex> lock(d->mutex);
    // A copy, so tests can read it while hook calls keep appending.
    return d->calls;
}

void FakeDriveBus::clearCalls() {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->calls.clear();
}

FakeDrive *FakeDriveBus::find(const QString &path) {
    std::lock_guard<std::mutex> lock(d->mutex);
    for (auto &drive : d->drives) {
        if (drive->path() == path) return drive.get();
    }
    return nullptr;
}

// Copy-assigns the whole drive state under the lock, so a hook call sees either the old drive or
// the new one; the newcomer's path must match a served drive or the run stops.
void FakeDriveBus::swapDrive(const FakeDrive &newcomer) {
    std::lock_guard<std::mutex> lock(d->mutex);
    for (auto &drive : d->drives) {
        if (drive->path() == newcomer.path()) {
            *drive = newcomer;
            return;
        }
    }
    qFatal("fake bus: no drive at %s to swap", qPrintable(newcomer.path()));
}
