// IDENTIFY and SMART reads by device path, and the two decoding helpers.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "blocks.h"

// Each read opens, commands and closes its own descriptor; null means no data.
std::unique_ptr<IdentifyData> GetIdentifyData(const char *path);
std::unique_ptr<SMARTData> GetSMARTData(const char *path);
std::unique_ptr<SMARTThreshold> GetSMARTThreshold(const char *path);

std::unique_ptr<IdentifyData> get_identify_data(int fd);
std::unique_ptr<SMARTData> get_SMART_data(int fd);
std::unique_ptr<SMARTThreshold> get_SMART_Threshold(int fd);

// ATA text field of n words, high byte first, stopping at the first zero byte.
QString PrintIdentify(const unsigned char *field, int nwords);
// mode 1: four upper-case hex digits per word; any other mode: both bytes as
// Latin-1 characters, zero bytes kept.
QString PrintIdentify(const unsigned char *field, int nwords, int mode);

// Unsigned little-endian value of width bytes at offset in the first entry whose
// attribute number is id; 0 when absent. block is a SMART data or threshold block.
uint64_t GetSMARTValue(const unsigned char *block, unsigned char id, int offset, int width);
inline uint64_t GetSMARTValue(const SMARTData &d, unsigned char id, int offset, int width) {
    return GetSMARTValue(d.bytes(), id, offset, width);
}
inline uint64_t GetSMARTValue(const SMARTThreshold &t, unsigned char id, int offset, int width) {
    return GetSMARTValue(t.bytes(), id, offset, width);
}
