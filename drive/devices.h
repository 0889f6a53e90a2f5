// Whole-disk device list, capacity, mount point and free space.
#pragma once

#include <cstdint>
#include <string>

// Room for 16 device paths of at most 19 characters; entries after the last are empty.
struct DeviceTable {
    static constexpr int kMaxDevices = 16;
    static constexpr int kMaxPathLength = 19;
    char paths[kMaxDevices][kMaxPathLength + 1];

    const char *operator[](int i) const { return paths[i]; }
    // The number of paths it holds: what DeviceCount gives for the same listing.
    int Count() const;
};

// Each runs the device listing once: a caller that needs both takes the table and its
// Count, so that one listing serves.
int DeviceCount();
DeviceTable ListDevice();

// Number of 512-byte sectors, or -1 when the node cannot be opened read-write.
int64_t GetTotalLBA(const char *path);

// Available, used and total KiB of the file system mounted from path; 0, 0, 0 when not mounted.
void GetSpace(const char *path, uint64_t *available, uint64_t *used, uint64_t *total);

// Splits a mount-table line into its first two blank-separated fields, source and
// mount point, of any length. The kernel writes a blank, tab, line feed or backslash
// inside a field as an octal escape ("\040"); these come back decoded.
void GetSysPath(const char *line, std::string *source, std::string *mountPoint);

// 1 when source is an absolute path to a symbolic link naming the device path, else 0.
int realCheck(const char *source, const char *devicePath);
