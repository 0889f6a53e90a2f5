// SAT ATA PASS-THROUGH (16) over SG_IO, with the HDIO_DRIVE_CMD fallback.
#include "ata.h"

#include <linux/hdreg.h>
#include <scsi/sg.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sysio.h"

// The header spells the request numbers out, so its users need not include the kernel headers.
// These checks keep those numbers equal to the system's.
static_assert(ata::kSgIo == SG_IO, "SG_IO request number");
static_assert(ata::kHdioDriveCmd == HDIO_DRIVE_CMD, "HDIO_DRIVE_CMD request number");

namespace {

// Protocol field of command byte 1, already shifted into place.
constexpr unsigned char kProtoNonData = 3 << 1;
// Each protocol value is shifted left by one to sit above bit 0, which kExtend sets.
constexpr unsigned char kProtoPioIn = 4 << 1;
constexpr unsigned char kProtoPioOut = 5 << 1;
constexpr unsigned char kProtoDma = 6 << 1;
constexpr unsigned char kExtend = 0x01;

// Transfer flags of command byte 2.
constexpr unsigned char kTLengthInSectorCount = 0x02;
constexpr unsigned char kBytBlok = 0x04;
constexpr unsigned char kTDir = 0x08;
constexpr unsigned char kCkCond = 0x20;

constexpr unsigned char kScsiGood = 0x00;
constexpr unsigned char kScsiCheckCondition = 0x02;
constexpr unsigned short kDriverSense = 0x08;

constexpr unsigned char kDescriptorSense = 0x72;
constexpr unsigned char kAtaStatusReturn = 0x09;
constexpr unsigned char kMinAdditionalLength = 14;
constexpr unsigned char kMinDescriptorLength = 0x0C;

// Highest 28-bit address. The comparisons below use >=, so a command touching this address itself
// is sent in 48-bit form.
constexpr uint64_t kLba28Limit = 0x0FFFFFFF;

// Errno of a completion that cannot be judged. DRIVER_SENSE without a usable
// ATA Status Return descriptor reports it too: the SCSI layer answered, but not
// as a SAT translator does, so the legacy ioctl gets its chance.
constexpr int kUnjudgeable = EBADE;

// Shared by all callers, so the questionable-sense warning is printed at most once per process,
// even across threads.
std::atomic<bool> gQuestionableSenseWarned{false};

bool anyNonZero(const unsigned char *p, int n) {
    for (int i = 0; i < n; ++i) {
        if (p[i]) return true;
    }
    return false;
}

// Reads bytes 0 to 9 only. It requires descriptor-format sense, an additional length big enough
// for one descriptor, and a first descriptor of the ATA Status Return type with its full length.
bool hasStatusReturnDescriptor(const unsigned char *sense) {
    return sense[0] == kDescriptorSense && sense[7] >= kMinAdditionalLength &&
           sense[8] == kAtaStatusReturn && sense[9] >= kMinDescriptorLength;
}

}  // namespace

int needs_lba48(unsigned char command, uint64_t lba, uint32_t nsect) {
    switch (command) {
        case 0x06:
        case 0x24:
        case 0x25:
        case 0x27:
        case 0x34:
        case 0x35:
        case 0x37:
        case 0x42:
        case 0x45:
        case 0xEA:
            return 1;
        case 0x80:
        case 0xB0:
        case 0xF3:
        case 0xF4:
            return 0;
        default:
            break;
    }
    // Other commands are chosen by range. lba 0x0FFFFFF0 with nsect 16 ends at 0x0FFFFFFF, reaches
    // the limit and needs 48-bit, as does any nsect above 255. nsect 0 below the limit stays
    // 28-bit.
    if (lba >= kLba28Limit) return 1;
    if (nsect == 0) return 0;
    if (nsect > 255 || lba + nsect - 1 >= kLba28Limit) return 1;
    return 0;
}

// In 28-bit form, address bits 24 to 27 go into the low nibble of device: lba 0x12345678 gives low
// 0x78, mid 0x56, high 0x34 and device 0x42. The 48-bit form puts bits 24 to 47 in previous
// instead, and higher bits are dropped.
ata_tf *tf_init(ata_tf *tf, unsigned char command, uint64_t lba, uint32_t nsect) {
    std::memset(tf, 0, sizeof *tf);
    tf->command = command;
    tf->device = 0x40;
    tf->current.sector_count = nsect & 0xFF;
    tf->current.lba_low = lba & 0xFF;
    tf->current.lba_mid = (lba >> 8) & 0xFF;
    tf->current.lba_high = (lba >> 16) & 0xFF;
    if (needs_lba48(command, lba, nsect)) {
        tf->is_lba48 = 1;
        tf->previous.sector_count = (nsect >> 8) & 0xFF;
        tf->previous.lba_low = (lba >> 24) & 0xFF;
        tf->previous.lba_mid = (lba >> 32) & 0xFF;
        tf->previous.lba_high = (lba >> 40) & 0xFF;
    } else {
        tf->device |= (lba >> 24) & 0x0F;
    }
    return tf;
}

uint64_t tf_to_lba(const ata_tf *tf) {
    uint64_t lba = uint64_t(tf->current.lba_low) | uint64_t(tf->current.lba_mid) << 8 |
                   uint64_t(tf->current.lba_high) << 16;
    if (tf->is_lba48) {
        lba |= uint64_t(tf->previous.lba_low) << 24 | uint64_t(tf->previous.lba_mid) << 32 |
               uint64_t(tf->previous.lba_high) << 40;
    } else {
        lba |= uint64_t(tf->device & 0x0F) << 24;
    }
    return lba;
}

int is_dma(unsigned char command) {
    switch (command) {
        case 0x06:
        case 0x25:
        case 0x35:
        case 0x60:
        case 0x61:
        case 0xC8:
        case 0xCA:
            return 1;
        default:
            return 0;
    }
}

int sg16(int fd, int rw, int dma, ata_tf *tf, void *data, uint32_t data_bytes,
         uint32_t timeout_secs) {
    unsigned char cdb[16] = {};
    unsigned char sense[ata::kSenseBytes] = {};
    sg_io_hdr_t io;
    std::memset(&io, 0, sizeof io);

    const bool hasData = data != nullptr && data_bytes != 0;
    // A read buffer is zeroed first, so bytes the drive does not send are zeros rather than
    // earlier contents.
    if (hasData && !rw) std::memset(data, 0, data_bytes);

    unsigned char protocol;
    if (dma) {
        protocol = hasData ? kProtoDma : kProtoNonData;
    } else if (hasData) {
        protocol = rw ? kProtoPioOut : kProtoPioIn;
    } else {
        protocol = kProtoNonData;
    }
    unsigned char flags;
    if (hasData) {
        // The data length is taken from the sector count field and counted in blocks; kTDir marks
        // a transfer from the drive.
        flags = kTLengthInSectorCount | kBytBlok;
        if (!rw) flags |= kTDir;
    } else {
        // With no data, CK_COND asks for the registers back in the sense data even when the
        // command succeeds.
        flags = kCkCond;
    }
    const bool lba48 = tf->is_lba48 != 0;

    cdb[0] = 0x85;
    cdb[1] = protocol | (lba48 ? kExtend : 0);
    cdb[2] = flags;
    // The high-order register bytes are sent only in extended form; otherwise those bytes stay 0.
    cdb[3] = lba48 ? tf->previous.feature : 0;
    cdb[4] = tf->current.feature;
    cdb[5] = lba48 ? tf->previous.sector_count : 0;
    cdb[6] = tf->current.sector_count;
    cdb[7] = lba48 ? tf->previous.lba_low : 0;
    cdb[8] = tf->current.lba_low;
    cdb[9] = lba48 ? tf->previous.lba_mid : 0;
    cdb[10] = tf->current.lba_mid;
    cdb[11] = lba48 ? tf->previous.lba_high : 0;
    cdb[12] = tf->current.lba_high;
    cdb[13] = tf->device;
    cdb[14] = tf->command;
    cdb[15] = 0;

    io.interface_id = 'S';
    if (!hasData) {
        io.dxfer_direction = SG_DXFER_NONE;
    } else {
        io.dxfer_direction = rw ? SG_DXFER_TO_DEV : SG_DXFER_FROM_DEV;
    }
    io.cmd_len = sizeof cdb;
    io.mx_sb_len = sizeof sense;
    io.dxfer_len = hasData ? data_bytes : 0;
    io.dxferp = hasData ? data : nullptr;
    io.cmdp = cdb;
    io.sbp = sense;
    // Milliseconds: a timeout of 0 means the default of 15 s, so 15000.
    io.timeout = (timeout_secs ? timeout_secs : ata::kDefaultTimeoutSecs) * 1000;
    io.pack_id = static_cast<int>(static_cast<uint32_t>(tf_to_lba(tf)));

    if (drive_io::Ioctl(fd, ata::kSgIo, &io) == -1) return -1;

    // Any other status, any host error, or a driver status other than sense leaves the outcome
    // unknown. Each is reported as kUnjudgeable, so that do_drive_cmd can fall back.
    if (io.status != kScsiGood && io.status != kScsiCheckCondition) {
        errno = kUnjudgeable;
        return -1;
    }
    if (io.host_status != 0) {
        errno = kUnjudgeable;
        return -1;
    }
    if (io.driver_status != 0 && io.driver_status != kDriverSense) {
        errno = kUnjudgeable;
        return -1;
    }

    if (io.driver_status == kDriverSense) {
        if (!hasStatusReturnDescriptor(sense)) {
            errno = kUnjudgeable;
            return -1;
        }
    } else if (anyNonZero(sense, 10) && !gQuestionableSenseWarned.exchange(true)) {
        std::fputs("SG_IO: questionable sense data, results may be incorrect\n", stderr);
    }

    // The descriptor starts at byte 8. The previous registers sit at d[4], d[6], d[8] and d[10],
    // each just before its current counterpart: d[4] is the high byte of the sector count in d[5].
    // With zeroed sense, every register comes back 0.
    const unsigned char *d = sense + 8;
    tf->is_lba48 = d[2] & 1;
    tf->error = d[3];
    tf->current.sector_count = d[5];
    tf->current.lba_low = d[7];
    tf->current.lba_mid = d[9];
    tf->current.lba_high = d[11];
    tf->device = d[12];
    tf->status = d[13];
    tf->previous.feature = 0;
    if (tf->is_lba48) {
        tf->previous.sector_count = d[4];
        tf->previous.lba_low = d[6];
        tf->previous.lba_mid = d[8];
        tf->previous.lba_high = d[10];
    } else {
        tf->previous.sector_count = 0;
        tf->previous.lba_low = 0;
        tf->previous.lba_mid = 0;
        tf->previous.lba_high = 0;
    }
    return 0;
}

// args holds command, sector count, feature and a data sector count; the data follows the header
// at 512 bytes per sector. The request is always sent as a read. SMART moves args[1] into lba_low
// and uses the fixed mid and high values.
int do_drive_cmd(int fd, unsigned char *args, uint32_t timeout_secs) {
    const unsigned char command = args[0];
    ata_tf tf;
    tf_init(&tf, command, 0, 0);
    tf.current.sector_count = args[1];
    tf.current.feature = args[2];

    void *data = nullptr;
    uint32_t dataBytes = 0;
    if (args[3]) {
        data = args + 4;
        dataBytes = args[3] * 512u;
        if (args[1] == 0) tf.current.sector_count = args[3];
    }
    if (command == ata::kCmdSmart) {
        tf.current.sector_count = args[3];
        tf.current.lba_low = args[1];
        tf.current.lba_mid = ata::kSmartLbaMid;
        tf.current.lba_high = ata::kSmartLbaHigh;
    }

    const int rc = sg16(fd, 0, is_dma(command), &tf, data, dataBytes, timeout_secs);
    const int err = rc == 0 ? 0 : errno;
    // When SG_IO is refused or unjudgeable, the same untouched args go to the legacy ioctl, and
    // its result is returned as it stands.
    if (rc == -1 && (err == EINVAL || err == ENODEV || err == EBADE)) {
        return drive_io::Ioctl(fd, ata::kHdioDriveCmd, args);
    }
    // On success or EIO, the header is overwritten with the status, error and sector count held in
    // tf.
    if (rc == 0 || err == EIO) {
        args[0] = tf.status;
        args[1] = tf.error;
        args[2] = tf.current.sector_count;
    }
    if (rc != 0) errno = err;
    return rc;
}
