// The three 512-byte blocks the drive hands back, as named views.
#pragma once

#include <cstdint>

// Words are little-endian: bytes 0x34 then 0x12 give word 0x1234. field returns the raw bytes
// starting at a word, unswapped.
struct IdentifyData {
    unsigned char bytes[512];

    uint16_t word(int i) const {
        return static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    const unsigned char *field(int word) const { return bytes + 2 * word; }
};
static_assert(sizeof(IdentifyData) == 512, "IDENTIFY block is 512 bytes");

namespace identify {
// Word index and length of each multi-word field: the serial number spans words 10 to 19, which
// are bytes 20 to 39.
constexpr int kSerialWord = 10, kSerialWords = 10;
constexpr int kFirmwareWord = 23, kFirmwareWords = 4;
constexpr int kModelWord = 27, kModelWords = 20;
constexpr int kSataCapabilitiesWord = 76;
constexpr int kSataFeaturesWord = 78;
constexpr int kMajorVersionWord = 80;
constexpr int kCommandSetsWord = 82;
constexpr int kCommandSetsEnabledWord = 86;
constexpr int kSecurityStatusWord = 128;
constexpr int kDataSetManagementWord = 169;
}  // namespace identify

// A twelve-byte entry. Thirty of them follow the two revision bytes and fill bytes 2 to 361.
struct SMARTAttributeEntry {
    unsigned char attr_id;  // 0 marks an empty entry
    unsigned char flags[2];
    unsigned char value;
    unsigned char worst;
    unsigned char raw[6];
    unsigned char vendor;
};
static_assert(sizeof(SMARTAttributeEntry) == 12, "attribute entry is 12 bytes");

constexpr int kSmartEntries = 30;
constexpr int kSmartEntriesOffset = 2;
constexpr int kSmiControllerOffset = 400;

struct SMARTData {
    unsigned char revision[2];
    SMARTAttributeEntry entries[kSmartEntries];
    // 2 + 30 * 12 = 362, so this tail starts at byte 362, and 150 more bytes bring the block to
    // 512.
    unsigned char status_and_vendor[150];  // standard status fields from byte 362, then vendor bytes

    const unsigned char *bytes() const { return reinterpret_cast<const unsigned char *>(this); }
    unsigned char *bytes() { return reinterpret_cast<unsigned char *>(this); }
};
static_assert(sizeof(SMARTData) == 512, "SMART data block is 512 bytes");

// Laid out with the same size as the attribute entry, so entry i sits at the same byte offset in
// both blocks.
struct SMARTThresholdEntry {
    unsigned char attr_id;
    unsigned char threshold;
    unsigned char reserved[10];
};
static_assert(sizeof(SMARTThresholdEntry) == 12, "threshold entry is 12 bytes");

struct SMARTThreshold {
    unsigned char revision[2];
    SMARTThresholdEntry entries[kSmartEntries];
    unsigned char reserved[150];

    const unsigned char *bytes() const { return reinterpret_cast<const unsigned char *>(this); }
    unsigned char *bytes() { return reinterpret_cast<unsigned char *>(this); }
};
static_assert(sizeof(SMARTThreshold) == 512, "SMART threshold block is 512 bytes");
