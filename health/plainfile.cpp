/*
 * Reads, appends to and replaces files with POSIX calls, so that each check applies to what was
 * actually opened. The name is lstat-ed, opened with O_NOFOLLOW, and the descriptor is fstat-ed
 * again. Fd closes descriptors on every return path, and one process-wide mutex orders history
 * appends.
 */
#include "plainfile.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "healthrules.h"

namespace {

// O_NOFOLLOW fails the open on a final symbolic link, O_NONBLOCK stops an open of a FIFO from
// waiting for a writer, and O_CLOEXEC keeps descriptors out of child processes.
constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
constexpr mode_t kFileMode = 0666;  // less the umask, as any new file
constexpr mode_t kReplacedFileMode = 0644;

// Owns one descriptor. Copies are deleted so it is never closed twice, and release hands it over
// for a close whose result is checked.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Tested on the descriptor rather than the name, so a name swapped between lstat and open is still
// caught.
bool IsRegular(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// write may take fewer bytes than asked, hence the loop. EINTR retries, and any other error
// returns false.
bool WriteAll(int fd, const char *data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool EndsWithLineFeed(int fd) {
    struct stat st;
    // An empty file, or one whose size or last byte cannot be read, counts as ending in a line
    // feed.
    if (::fstat(fd, &st) != 0 || st.st_size == 0) return true;
    char last = '\n';
    return ::pread(fd, &last, 1, st.st_size - 1) != 1 || last == '\n';
}

QMutex &AppendLock() {
    static QMutex lock;
    return lock;
}

}  // namespace

bool PlainFileExists(const QString &path) {
    struct stat st;
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0 &&
           S_ISREG(st.st_mode);
}

bool ReadPlainFile(const QString &path, QByteArray *content) {
    content->clear();
    if (!PlainFileExists(path)) return false;
    Fd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | kOpenFlags));
    if (fd.get() < 0 || !IsRegular(fd.get())) return false;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            content->clear();
            return false;
        }
        content->append(buffer, static_cast<int>(n));
    }
}

bool AppendHistoryRow(const QString &path, const QByteArray &row) {
    if (path.isEmpty()) return false;
    const QByteArray name = QFile::encodeName(path);
    QMutexLocker locker(&AppendLock());
    // Two rounds: if the exclusive create meets EEXIST, another writer made the file after the
    // first open failed, and the second round opens that file.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Fd fd(::open(name.constData(), O_RDWR | O_APPEND | kOpenFlags));  // reads its last byte
        if (fd.get() >= 0) {
            if (!IsRegular(fd.get())) return false;
            const QByteArray data = EndsWithLineFeed(fd.get()) ? row : '\n' + row;
            return WriteAll(fd.get(), data.constData(), data.size());
        }
        if (errno != ENOENT) return false;
        Fd created(::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | kOpenFlags,
                          kFileMode));
        if (created.get() >= 0) {
            const QByteArray data = kHistoryHeader + row;
            return WriteAll(created.get(), data.constData(), data.size());
        }
        if (errno != EEXIST) return false;  // else made meanwhile: append to it
    }
    return false;
}

bool WritePlainFile(const QString &path, const QByteArray &content) {
    if (path.isEmpty()) return false;
    const QByteArray name = QFile::encodeName(path);
    const QString dir = QFileInfo(path).path();
    QByteArray temp = QFile::encodeName(dir + "/.kestrelwatch-XXXXXX");
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0) return false;
    // Keep the mode of the file replaced; a new one is readable by all, as the history.
    struct stat old;
    // Permission bits are kept, set-id and sticky bits included; when no regular file stands
    // there, 0644 is used.
    const mode_t mode = ::lstat(name.constData(), &old) == 0 && S_ISREG(old.st_mode)
                            ? (old.st_mode & 07777)
                            : kReplacedFileMode;
    // fsync comes before rename, so the name never points at content not yet on disk.
    bool ok = ::fchmod(fd.get(), mode) == 0 &&
              WriteAll(fd.get(), content.constData(), content.size()) && ::fsync(fd.get()) == 0;
    ok = ::close(fd.release()) == 0 && ok;
    if (ok && ::rename(temp.constData(), name.constData()) == 0) return true;
    ::unlink(temp.constData());
    return false;
}
