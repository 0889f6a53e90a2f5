// How the sg16 fuzzer's input scripts the kernel: a call, then one completion record per
// ioctl the drive layer issues. Shared by the fuzzer and its seed generator.
#pragma once

#include <cerrno>
#include <cstdint>

namespace fuzz_sg {

// First byte of an input: what is called.
enum Entry : uint8_t {
    kSg16 = 0,            // sg16 with fuzzed rw, dma, registers and data length
    kDriveCmd = 1,        // do_drive_cmd with a fuzzed request header
    kIdentify = 2,        // get_identify_data
    kSmartData = 3,       // get_SMART_data
    kSmartThresholds = 4  // get_SMART_Threshold
};
constexpr int kEntries = 5;

// Call parameters, right after the entry byte (each entry reads the fields it needs).
//   kSg16:     rw, dma, 15 register bytes, data length (16 bits, modulo kMaxData + 1)
//   kDriveCmd: the four header bytes (sectors modulo kMaxSectors + 1)
constexpr int kMaxData = 1024;
constexpr int kMaxSectors = 2;

// One completion, 40 bytes in this order.
struct Completion {
    uint8_t flags = 0;       // bit 0: the ioctl itself fails
    uint8_t errnoPick = 0;   // index into kErrnos, modulo its size
    uint8_t status = 0;      // SCSI status; for HDIO_DRIVE_CMD the Status register
    uint16_t host = 0;       // host_status
    uint16_t driver = 0;     // driver_status
    uint8_t sense[32] = {};  // for HDIO_DRIVE_CMD bytes 0 and 1 are Error and Sector Count
    uint8_t fill = 0;        // every byte of a data area read from the drive
};
constexpr int kCompletionBytes = 40;
constexpr uint8_t kIoctlFails = 0x01;

constexpr int kErrnos[] = {EINVAL, ENODEV, EIO, EBADE, EPERM, ENOMEM};

}  // namespace fuzz_sg
