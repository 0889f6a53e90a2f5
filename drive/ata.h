// ATA pass-through: one ATA command to an open /dev/sd* node through SG_IO
// (SAT ATA PASS-THROUGH (16)), with the HDIO_DRIVE_CMD fallback.
#pragma once

#include <cstdint>

// ATA register block, 15 bytes in register order.
struct ata_lba_regs {
    unsigned char feature;
    unsigned char sector_count;
    unsigned char lba_low;
    unsigned char lba_mid;
    unsigned char lba_high;
};

struct ata_tf {
    unsigned char device;
    unsigned char command;
    unsigned char error;
    unsigned char status;
    unsigned char is_lba48;
    ata_lba_regs current;
    ata_lba_regs previous;
};
static_assert(sizeof(ata_tf) == 15, "ata_tf is 15 bytes");

// Request buffer of do_drive_cmd, laid out like the HDIO_DRIVE_CMD argument:
// four header bytes, then the data area. The system reads one sector at most.
struct drive_cmd_args {
    unsigned char header[4];  // command / status, nsector / error, feature / count, sectors
    unsigned char data[512];

    unsigned char *bytes() { return reinterpret_cast<unsigned char *>(this); }
};
static_assert(sizeof(drive_cmd_args) == 4 + 512, "drive_cmd_args is 4 + 512 bytes");

namespace ata {
constexpr unsigned long kSgIo = 0x2285;
constexpr unsigned long kHdioDriveCmd = 0x031F;
constexpr unsigned kDefaultTimeoutSecs = 15;
constexpr int kSenseBytes = 32;

constexpr unsigned char kCmdIdentifyDevice = 0xEC;
constexpr unsigned char kCmdIdentifyPacketDevice = 0xA1;
constexpr unsigned char kCmdSmart = 0xB0;
constexpr unsigned char kSmartReadData = 0xD0;
constexpr unsigned char kSmartReadThresholds = 0xD1;
constexpr unsigned char kSmartLbaMid = 0x4F;
constexpr unsigned char kSmartLbaHigh = 0xC2;
}  // namespace ata

int needs_lba48(unsigned char command, uint64_t lba, uint32_t nsect);
ata_tf *tf_init(ata_tf *tf, unsigned char command, uint64_t lba, uint32_t nsect);
uint64_t tf_to_lba(const ata_tf *tf);
int is_dma(unsigned char command);

// Sends one command; rw != 0 means data flows to the drive. Returns 0 (registers
// read back into tf) or -1 with errno set.
int sg16(int fd, int rw, int dma, ata_tf *tf, void *data, uint32_t data_bytes,
         uint32_t timeout_secs);

// Runs one HDIO_DRIVE_CMD-style request (args: 4 header bytes + 512 * args[3]).
int do_drive_cmd(int fd, unsigned char *args, uint32_t timeout_secs);
