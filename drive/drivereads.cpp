// IDENTIFY and SMART reads, one descriptor and one request each.
#include "drivereads.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "ata.h"

namespace {

constexpr int kBlockBytes = 512;
constexpr const char *kSmartReadFailed = " HDIO_DRIVE_CMD(identify) failed";

// One sector of data; a fresh, zeroed request each time. True when done.
bool runRead(int fd, drive_cmd_args &request, unsigned char command, unsigned char feature) {
    // The retries in readSmart and get_identify_data pass the same request again, so clearing it
    // here keeps a failed attempt's bytes out of the next command and out of the block that is
    // copied out.
    std::memset(&request, 0, sizeof request);
    request.header[0] = command;
    request.header[2] = feature;
    request.header[3] = 1;
    // Only a zero return from do_drive_cmd counts as success; blockOf then takes the reply from
    // request.data.
    return do_drive_cmd(fd, request.bytes(), 0) == 0;
}

template <typename Block>
std::unique_ptr<Block> blockOf(const drive_cmd_args &request) {
    // The assert makes the fixed 512-byte copy fill the whole Block and never more, so no part is
    // left as constructed and nothing is written past it.
    static_assert(sizeof(Block) == kBlockBytes, "a drive block is one sector");
    auto block = std::make_unique<Block>();
    std::memcpy(static_cast<void *>(block.get()), request.data, kBlockBytes);
    return block;
}

// SMART reads get one retry; a second failure is reported once.
template <typename Block>
std::unique_ptr<Block> readSmart(int fd, unsigned char feature) {
    drive_cmd_args request;
    // The || runs the second, identical read only when the first one fails; on success the request
    // holds the reply.
    if (runRead(fd, request, ata::kCmdSmart, feature) ||
        runRead(fd, request, ata::kCmdSmart, feature)) {
        return blockOf<Block>(request);
    }
    std::perror(kSmartReadFailed);
    return nullptr;
}

template <typename Block>
std::unique_ptr<Block> readByPath(const char *path, std::unique_ptr<Block> (*worker)(int)) {
    if (!path) return nullptr;
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return nullptr;
    // A null path, a failed open and a worker that gives null all end as null, so callers cannot
    // tell them apart; the descriptor is closed whatever the worker returns.
    std::unique_ptr<Block> block = worker(fd);
    ::close(fd);
    return block;
}

}  // namespace

std::unique_ptr<IdentifyData> GetIdentifyData(const char *path) {
    return readByPath(path, get_identify_data);
}

std::unique_ptr<SMARTData> GetSMARTData(const char *path) {
    return readByPath(path, get_SMART_data);
}

std::unique_ptr<SMARTThreshold> GetSMARTThreshold(const char *path) {
    return readByPath(path, get_SMART_Threshold);
}

std::unique_ptr<IdentifyData> get_identify_data(int fd) {
    drive_cmd_args request;
    // Devices that answer only IDENTIFY PACKET DEVICE reject the plain IDENTIFY command, so the
    // packet form is tried second, with a fresh request.
    if (runRead(fd, request, ata::kCmdIdentifyDevice, 0) ||
        runRead(fd, request, ata::kCmdIdentifyPacketDevice, 0)) {
        return blockOf<IdentifyData>(request);
    }
    return nullptr;
}

std::unique_ptr<SMARTData> get_SMART_data(int fd) {
    return readSmart<SMARTData>(fd, ata::kSmartReadData);
}

std::unique_ptr<SMARTThreshold> get_SMART_Threshold(int fd) {
    return readSmart<SMARTThreshold>(fd, ata::kSmartReadThresholds);
}

QString PrintIdentify(const unsigned char *field, int nwords) {
    QString text;
    for (int k = 0; k < nwords; ++k) {
        // Each word holds two characters, high byte first. With field bytes 42 41 00 43 and nwords
        // 2 this gives "A" and "B", then "C" from the second word's high byte, and stops at that
        // word's zero low byte: "ABC".
        const unsigned char high = field[2 * k + 1];
        if (!high) break;
        text += QChar::fromLatin1(static_cast<char>(high));
        const unsigned char low = field[2 * k];
        if (!low) break;
        text += QChar::fromLatin1(static_cast<char>(low));
    }
    return text;
}

QString PrintIdentify(const unsigned char *field, int nwords, int mode) {
    QString text;
    for (int k = 0; k < nwords; ++k) {
        for (const unsigned char byte : {field[2 * k + 1], field[2 * k]}) {
            if (mode == 1) {
                char hex[3];
                // hex holds two digits and the terminator; the bytes 34 12 of one word give
                // "1234", high byte first.
                std::snprintf(hex, sizeof hex, "%02X", byte);
                text += QLatin1String(hex);
            } else {
                text += QChar::fromLatin1(static_cast<char>(byte));
            }
        }
    }
    return text;
}

uint64_t GetSMARTValue(const unsigned char *block, unsigned char id, int offset, int width) {
    for (int i = 0; i < kSmartEntries; ++i) {
        // Entries are 12 bytes each, with the attribute number in their first byte. With offset 5
        // and width 6, and entry bytes 5-10 reading 01 02 00 00 00 00, the value is 0x0201 = 513.
        const int entry = kSmartEntriesOffset + 12 * i;
        if (block[entry] != id) continue;
        if (width <= 0) return 0;
        // Bytes from the ninth on add multiples of 2^64, i.e. nothing; bytes
        // outside the block are not read.
        uint64_t value = 0;
        for (int k = 0; k < width && k < 8; ++k) {
            const int64_t at = int64_t(entry) + offset + k;
            if (at < 0 || at >= kBlockBytes) continue;
            value |= uint64_t(block[at]) << (8 * k);
        }
        return value;
    }
    return 0;
}
