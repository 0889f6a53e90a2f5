// Whole-disk nodes from the device listing, capacity, and space from the mount table.
#include "devices.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "sysio.h"

namespace {

constexpr int kListingLineBytes = 256;  // up to 255 characters a line
constexpr int kMountLineBytes = 4096;   // up to 4095 characters a line
constexpr int kLinkTargetBytes = 256;

// Reads one line into buf without its newline. A line longer than the buffer
// is consumed whole and reported through tooLong. False at end of input.
bool readLine(FILE *in, char *buf, int size, bool *tooLong) {
    if (!std::fgets(buf, size, in)) return false;
    *tooLong = false;
    size_t len = std::strlen(buf);
    if (len > 0 && buf[len - 1] == '\n') {
        buf[len - 1] = '\0';
        return true;
    }
    if (len == size_t(size - 1)) {
        char rest[kListingLineBytes];
        while (std::fgets(rest, sizeof rest, in)) {
            const size_t n = std::strlen(rest);
            const bool lineEnds = n > 0 && rest[n - 1] == '\n';
            if (n > (lineEnds ? 1u : 0u)) *tooLong = true;
            if (lineEnds) break;
        }
    }
    return true;
}

bool hasDigit(const char *s) {
    for (; *s; ++s) {
        if (*s >= '0' && *s <= '9') return true;
    }
    return false;
}

// Walks the whole-disk nodes of the listing as the device table holds them:
// names that do not fit a table entry are passed over, and the walk ends when
// the table is full, so DeviceCount and ListDevice always agree.
template <typename Visit>
void forEachWholeDisk(Visit visit) {
    FILE *pipe = ::popen(drive_io::DeviceListCommand(), "r");
    if (!pipe) return;
    char line[kListingLineBytes];
    bool tooLong = false;
    int stored = 0;
    while (stored < DeviceTable::kMaxDevices && readLine(pipe, line, sizeof line, &tooLong)) {
        if (tooLong || line[0] == '\0' || hasDigit(line)) continue;
        if (std::strlen(line) > size_t(DeviceTable::kMaxPathLength)) continue;
        visit(stored++, line);
    }
    // Drain the rest so that the listing command is not cut off by a broken pipe.
    while (readLine(pipe, line, sizeof line, &tooLong)) {
    }
    ::pclose(pipe);
}

const char *lastComponent(const char *path) {
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Copies [begin, end) into a field buffer; a field too long for it is left empty.
void copyField(const char *begin, const char *end, char *out) {
    const size_t len = size_t(end - begin);
    if (len >= size_t(kMountFieldBytes)) {
        out[0] = '\0';
        return;
    }
    std::memcpy(out, begin, len);
    out[len] = '\0';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool endsField(char c) {
    return c == '\0' || c == '\n' || c == '\r' || isBlank(c);
}

// A mount source belongs to a device path when it is that path, or a link to
// the node of that name. A whole-disk path therefore matches the disk itself
// only, never one of its partitions or another disk's.
bool sourceBelongsTo(const char *source, const char *devicePath) {
    if (devicePath[0] == '\0' || source[0] == '\0') return false;
    return std::strcmp(source, devicePath) == 0 || realCheck(source, devicePath) == 1;
}

}  // namespace

int DeviceCount() {
    int count = 0;
    forEachWholeDisk([&count](int, const char *) { ++count; });
    return count;
}

DeviceTable ListDevice() {
    DeviceTable table;
    std::memset(&table, 0, sizeof table);
    forEachWholeDisk([&table](int i, const char *path) {
        std::memcpy(table.paths[i], path, std::strlen(path) + 1);
    });
    return table;
}

int64_t GetTotalLBA(const char *path) {
    const int fd = path ? ::open(path, O_RDWR) : -1;
    if (fd < 0) {
        std::puts("device open error");
        return -1;
    }
    const off_t end = ::lseek(fd, 0, SEEK_END);
    ::close(fd);
    return end < 0 ? 0 : int64_t(end) / 512;
}

void GetSpace(const char *path, uint64_t *available, uint64_t *used, uint64_t *total) {
    *available = *used = *total = 0;
    if (!path) return;
    FILE *table = std::fopen(drive_io::MountTablePath(), "r");
    if (!table) return;

    char line[kMountLineBytes];
    char source[kMountFieldBytes];
    char mountPoint[kMountFieldBytes];
    bool tooLong = false;
    bool found = false;
    while (readLine(table, line, sizeof line, &tooLong)) {
        if (tooLong) continue;
        GetSysPath(line, source, mountPoint);
        if (sourceBelongsTo(source, path)) {
            found = true;
            break;
        }
    }
    std::fclose(table);
    if (!found || mountPoint[0] == '\0') return;

    struct statvfs fs;
    if (::statvfs(mountPoint, &fs) != 0) return;
    const uint64_t fragment = fs.f_frsize;
    const uint64_t totalBytes = uint64_t(fs.f_blocks) * fragment;
    *total = totalBytes / 1024;
    *available = uint64_t(fs.f_bavail) * fragment / 1024;
    *used = (totalBytes - uint64_t(fs.f_bfree) * fragment) / 1024;
}

void GetSysPath(const char *line, char *source, char *mountPoint) {
    const char *p = line;
    const char *sourceEnd = p;
    while (!endsField(*sourceEnd)) ++sourceEnd;
    copyField(p, sourceEnd, source);

    mountPoint[0] = '\0';
    if (!isBlank(*sourceEnd)) return;
    const char *mountBegin = sourceEnd + 1;
    const char *mountEnd = mountBegin;
    while (!endsField(*mountEnd)) ++mountEnd;
    copyField(mountBegin, mountEnd, mountPoint);
}

int realCheck(const char *source, const char *devicePath) {
    if (!source || !devicePath) return 0;
    char target[kLinkTargetBytes + 1];
    const ssize_t n = ::readlink(source, target, kLinkTargetBytes);
    // No link, or a target too long to hold whole.
    if (n <= 0 || n >= kLinkTargetBytes) return 0;
    target[n] = '\0';
    const char *device = lastComponent(devicePath);
    return device[0] != '\0' && std::strcmp(lastComponent(target), device) == 0 ? 1 : 0;
}
