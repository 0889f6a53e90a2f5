// Whole-disk nodes from the device listing, capacity, and space from the mount table.
#include "devices.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "sysio.h"

namespace {

constexpr size_t kListingLineChars = 255;
constexpr size_t kMountLineChars = 4095;
constexpr int kLinkTargetBytes = 256;

// The next character, or EOF at the end of input or on an error. A read cut short by
// a signal (the end of a child process, whose handler does not restart reads) is tried
// again: it has consumed nothing.
int nextChar(FILE *in) {
    for (;;) {
        errno = 0;
        const int c = std::getc(in);
        if (c != EOF || !std::ferror(in) || errno != EINTR) return c;
        std::clearerr(in);
    }
}

// Reads one line, without its newline, into line. A line longer than maxChars is
// consumed whole and reported through tooLong; a zero byte is a character like any
// other, so it never splits a line. False at end of input.
bool readLine(FILE *in, size_t maxChars, std::string *line, bool *tooLong) {
    line->clear();
    *tooLong = false;
    bool any = false;
    int c;
    while ((c = nextChar(in)) != EOF) {
        any = true;
        if (c == '\n') return true;
        if (line->size() < maxChars)
            line->push_back(char(c));
        else
            *tooLong = true;
    }
    return any;
}

bool hasDigit(const char *s) {
    for (; *s; ++s) {
        if (*s >= '0' && *s <= '9') return true;
    }
    return false;
}

// Walks the whole-disk nodes of the listing as the device table holds them:
// names that do not fit a table entry are passed over, and the walk ends when
// the table is full.
template <typename Visit>
void forEachWholeDisk(Visit visit) {
    FILE *pipe = ::popen(drive_io::DeviceListCommand(), "r");
    if (!pipe) return;
    std::string line;
    bool tooLong = false;
    int stored = 0;
    while (stored < DeviceTable::kMaxDevices &&
           readLine(pipe, kListingLineChars, &line, &tooLong)) {
        const char *path = line.c_str();
        if (tooLong || path[0] == '\0' || hasDigit(path)) continue;
        if (std::strlen(path) > size_t(DeviceTable::kMaxPathLength)) continue;
        visit(stored++, path);
    }
    // Drain the rest so that the listing command is not cut off by a broken pipe.
    while (readLine(pipe, kListingLineChars, &line, &tooLong)) {
    }
    ::pclose(pipe);
}

const char *lastComponent(const char *path) {
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

bool isOctal(char c) {
    return c >= '0' && c <= '7';
}

// [begin, end) with the mount table's octal escapes decoded. "\000" and anything
// else that is no escape of a byte stay as written.
std::string decodeField(const char *begin, const char *end) {
    std::string out;
    out.reserve(size_t(end - begin));
    for (const char *p = begin; p < end; ++p) {
        if (*p == '\\' && end - p >= 4 && p[1] >= '0' && p[1] <= '3' && isOctal(p[2]) &&
            isOctal(p[3])) {
            const int value = (p[1] - '0') << 6 | (p[2] - '0') << 3 | (p[3] - '0');
            if (value != 0) {
                out.push_back(char(value));
                p += 3;
                continue;
            }
        }
        out.push_back(*p);
    }
    return out;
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

int DeviceTable::Count() const {
    int count = 0;
    while (count < kMaxDevices && paths[count][0] != '\0') ++count;
    return count;
}

int DeviceCount() {
    return ListDevice().Count();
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

    std::string line, source, mountPoint;
    bool tooLong = false;
    bool found = false;
    while (readLine(table, kMountLineChars, &line, &tooLong)) {
        if (tooLong) continue;
        GetSysPath(line.c_str(), &source, &mountPoint);
        if (sourceBelongsTo(source.c_str(), path)) {
            found = true;
            break;
        }
    }
    std::fclose(table);
    if (!found || mountPoint.empty()) return;

    struct statvfs fs;
    if (::statvfs(mountPoint.c_str(), &fs) != 0) return;
    const uint64_t fragment = fs.f_frsize;
    const uint64_t totalBytes = uint64_t(fs.f_blocks) * fragment;
    *total = totalBytes / 1024;
    *available = uint64_t(fs.f_bavail) * fragment / 1024;
    *used = (totalBytes - uint64_t(fs.f_bfree) * fragment) / 1024;
}

void GetSysPath(const char *line, std::string *source, std::string *mountPoint) {
    const char *sourceEnd = line;
    while (!endsField(*sourceEnd)) ++sourceEnd;
    *source = decodeField(line, sourceEnd);

    mountPoint->clear();
    if (!isBlank(*sourceEnd)) return;
    const char *mountBegin = sourceEnd + 1;
    const char *mountEnd = mountBegin;
    while (!endsField(*mountEnd)) ++mountEnd;
    *mountPoint = decodeField(mountBegin, mountEnd);
}

int realCheck(const char *source, const char *devicePath) {
    // A relative name such as "tmpfs" or "proc" is no device: resolved, it would
    // name a file in the working directory, where anyone could plant a link.
    if (!source || !devicePath || source[0] != '/') return 0;
    char target[kLinkTargetBytes + 1];
    const ssize_t n = ::readlink(source, target, kLinkTargetBytes);
    // No link, or a target too long to hold whole.
    if (n <= 0 || n >= kLinkTargetBytes) return 0;
    target[n] = '\0';
    const char *device = lastComponent(devicePath);
    return device[0] != '\0' && std::strcmp(lastComponent(target), device) == 0 ? 1 : 0;
}
