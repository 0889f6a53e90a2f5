#include "plainfile.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

const char kHistoryHeader[] = "Year,Month,Day,Time,Health,Erase\n";

namespace {

constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
constexpr mode_t kFileMode = 0666;  // less the umask, as any new file
constexpr mode_t kReplacedFileMode = 0644;
constexpr qint64 kCopyPiece = 64 * 1024;

// Another copy of the program holds a file's lock for micro- to milliseconds; another
// user may hold it for ever, so the wait for it is bounded. The pause is short so that a
// waiter gets its turn before a copy that has just let go takes the lock again.
constexpr std::chrono::seconds kLockWait(3);
constexpr std::chrono::microseconds kLockPause(100);
// Tries at a name that another copy keeps replacing or removing meanwhile.
constexpr int kNameAttempts = 16;

// mkostemp's six characters follow the prefix.
constexpr char kTemporaryPrefix[] = ".kestrelwatch-";
constexpr size_t kTemporaryPrefixSize = sizeof kTemporaryPrefix - 1;
constexpr size_t kTemporaryNameSize = kTemporaryPrefixSize + 6;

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

bool SameFile(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens name only when it is a regular file, looked at before it is opened, so that no
// device or FIFO is ever opened for writing; the file opened must be the one looked at.
// -1 with errno ENOENT when nothing has the name.
int OpenRegular(const char *name, int flags, struct stat *st) {
    struct stat named;
    if (::lstat(name, &named) != 0) return -1;
    if (!S_ISREG(named.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    Fd fd(::open(name, flags | kOpenFlags));
    if (fd.get() < 0) return -1;
    if (::fstat(fd.get(), st) != 0 || !S_ISREG(st->st_mode) || !SameFile(*st, named)) {
        errno = EINVAL;
        return -1;
    }
    return fd.release();
}

// Bytes written until the first failure.
qint64 WriteAll(int fd, const char *data, qint64 size) {
    qint64 written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, static_cast<size_t>(size - written));
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        written += n;
    }
    return written;
}

qint64 ReadSome(int fd, char *data, qint64 size) {
    for (;;) {
        const ssize_t n = ::read(fd, data, static_cast<size_t>(size));
        if (n >= 0 || errno != EINTR) return n;
    }
}

bool EndsWithLineFeed(int fd, off_t size) {
    char last = '\n';
    return size == 0 || ::pread(fd, &last, 1, size - 1) != 1 || last == '\n';
}

// True when name still names the file open at fd.
bool StillNamed(const char *name, int fd) {
    struct stat named, opened;
    return ::lstat(name, &named) == 0 && ::fstat(fd, &opened) == 0 && SameFile(named, opened);
}

// The file's exclusive lock, waited for at most kLockWait; false when it was not got.
bool LockWithin(int fd) {
    const auto until = std::chrono::steady_clock::now() + kLockWait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(kLockPause);
    }
}

// Opens name as OpenRegular does and takes its lock; with created given, a missing name
// is made with O_EXCL and *created tells whether this call made it. Once the lock is held
// the name must still name the file, else another copy replaced or removed it meanwhile
// and the name is opened again. -1 on a failure.
int OpenLocked(const char *name, int flags, bool *created = nullptr) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        struct stat st;
        if (created) *created = false;
        int opened = OpenRegular(name, flags, &st);
        if (opened < 0 && errno == ENOENT && created) {
            opened = ::open(name, flags | O_CREAT | O_EXCL | kOpenFlags, kFileMode);
            if (opened < 0 && errno == EEXIST) continue;  // made meanwhile
            *created = opened >= 0;
        }
        Fd fd(opened);
        if (fd.get() < 0 || !LockWithin(fd.get())) return -1;
        if (StillNamed(name, fd.get())) return fd.release();
    }
    return -1;
}

// Exactly size bytes from the start, and nothing after them.
bool ReadExactly(int fd, qint64 size, QByteArray *content) {
    content->resize(int(size) + 1);
    qint64 got = 0;
    for (;;) {
        const ssize_t n =
            ::pread(fd, content->data() + got, size_t(content->size() - got), off_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
        if (got > size) return false;
    }
    content->resize(int(got));
    return got == size;
}

QMutex &AppendLock() {
    static QMutex lock;
    return lock;
}

QMutex &ReplaceLock() {
    static QMutex lock;
    return lock;
}

// Writes the new content to fd from where it stands; false on a failure.
using ContentWriter = std::function<bool(int fd)>;

// A name that mkostemp makes from our prefix: six letters or digits after it.
bool IsTemporaryName(const char *name) {
    if (std::strlen(name) != kTemporaryNameSize ||
        std::strncmp(name, kTemporaryPrefix, kTemporaryPrefixSize) != 0)
        return false;
    for (const char *c = name + kTemporaryPrefixSize; *c; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')))
            return false;
    return true;
}

// Removes the temporaries that killed runs left in the directory: names of our pattern
// that are regular files of our own with no other link, whose lock no writer holds (a
// live writer holds its temporary's; a killed one's lock went with it).
void RemoveStaleTemporaries(const QByteArray &directory) {
    DIR *dir = ::opendir(directory.constData());
    if (!dir) return;
    const int dirFd = ::dirfd(dir);
    while (const struct dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (!IsTemporaryName(name)) continue;
        struct stat named, opened;
        if (::fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
            named.st_uid != ::geteuid() || named.st_nlink != 1)
            continue;
        const Fd fd(::openat(dirFd, name, O_RDONLY | kOpenFlags));
        if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || !SameFile(opened, named) ||
            ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        struct stat still;
        if (::fstatat(dirFd, name, &still, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(still, named))
            ::unlinkat(dirFd, name, 0);
    }
    ::closedir(dir);
}

bool DirectoryRefused(int error) {
    return error == EACCES || error == EPERM;
}

// A new temporary beside the file, made, locked and still under its name: until its
// lock is held a clean-up may take it for a killed run's and remove it, and then another
// is made. -1 when none was; *refused when the directory would not take one.
int MakeTemporary(const QByteArray &directory, QByteArray *temp, bool *refused) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        *temp = directory + '/' + kTemporaryPrefix + "XXXXXX";
        Fd fd(::mkostemp(temp->data(), O_CLOEXEC));
        if (fd.get() < 0) {
            *refused = DirectoryRefused(errno);
            return -1;
        }
        // One that a clean-up holds goes with that clean-up, or else with the next.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && StillNamed(temp->constData(), fd.get()))
            return fd.release();
    }
    return -1;
}

// A replacement keeps the read and write bits of a file of our own that it replaces; a
// file of another user gives nothing, and no replacement is set-id, sticky or executable.
mode_t ReplacementMode(const QByteArray &name) {
    struct stat old;
    return ::lstat(name.constData(), &old) == 0 && S_ISREG(old.st_mode) && old.st_uid == ::geteuid()
               ? (old.st_mode & 0666)
               : kReplacedFileMode;
}

// The replacement through a temporary file; *refused when the directory would not take
// the temporary or its rename.
bool ReplaceThroughTemporary(const QByteArray &name, const QByteArray &directory,
                             const ContentWriter &write, bool *refused) {
    RemoveStaleTemporaries(directory);
    QByteArray temp;
    const Fd fd(MakeTemporary(directory, &temp, refused));
    if (fd.get() < 0) return false;
    if (::fchmod(fd.get(), ReplacementMode(name)) == 0 && write(fd.get()) &&
        ::fsync(fd.get()) == 0) {
        if (::rename(temp.constData(), name.constData()) == 0) return true;
        *refused = DirectoryRefused(errno);
    }
    ::unlink(temp.constData());
    return false;
}

// The rewrite of the regular file itself, for a directory that takes no new files, under
// the file's lock. Only what can be put back whole is rewritten: a file with one name,
// readable and writable, of settings size, whose content was read whole first; it is put
// back after a failure.
bool RewriteInPlace(const QByteArray &name, const ContentWriter &write) {
    const Fd fd(OpenLocked(name.constData(), O_RDWR));
    struct stat st;
    QByteArray old;
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || st.st_nlink != 1 ||
        st.st_size > kMaxSettingsFileSize || !ReadExactly(fd.get(), st.st_size, &old))
        return false;
    if (::lseek(fd.get(), 0, SEEK_SET) == 0 && write(fd.get())) {
        const off_t end = ::lseek(fd.get(), 0, SEEK_CUR);
        if (end >= 0 && ::ftruncate(fd.get(), end) == 0 && ::fsync(fd.get()) == 0) return true;
    }
    if (::lseek(fd.get(), 0, SEEK_SET) == 0 &&
        WriteAll(fd.get(), old.constData(), old.size()) == old.size() &&
        ::ftruncate(fd.get(), st.st_size) == 0)
        ::fsync(fd.get());
    return false;
}

bool ReplacePlainFile(const QString &path, const ContentWriter &write) {
    if (path.isEmpty()) return false;
    const QByteArray name = QFile::encodeName(path);
    const QByteArray directory = QFile::encodeName(QFileInfo(path).path());
    QMutexLocker locker(&ReplaceLock());
    bool refused = false;
    if (ReplaceThroughTemporary(name, directory, write, &refused)) return true;
    return refused && RewriteInPlace(name, write);
}

}  // namespace

bool PlainFileExists(const QString &path) {
    struct stat st;
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0 &&
           S_ISREG(st.st_mode);
}

PlainFileReader::PlainFileReader(const QString &path) {
    if (path.isEmpty()) return;
    struct stat st;
    fd_ = OpenRegular(QFile::encodeName(path).constData(), O_RDONLY, &st);
    if (fd_ < 0) return;
    device_ = st.st_dev;
    inode_ = st.st_ino;
}

PlainFileReader::~PlainFileReader() {
    if (fd_ >= 0) ::close(fd_);
}

qint64 PlainFileReader::read(char *data, qint64 size) {
    return fd_ < 0 ? -1 : ReadSome(fd_, data, size);
}

qint64 PlainFileReader::skipHole(qint64 most) {
    const off_t at = fd_ < 0 ? -1 : ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0) return -1;
    off_t data = ::lseek(fd_, at, SEEK_DATA);
    if (data < 0 && errno == ENXIO) data = ::lseek(fd_, 0, SEEK_END);  // a hole to the end
    // Where the file system tells no holes, none is passed over.
    const off_t to = data < 0 ? at : at + qMin<off_t>(qMax<off_t>(data - at, 0), most);
    return ::lseek(fd_, to, SEEK_SET) == to ? to - at : -1;
}

bool PlainFileReader::rewind() {
    return fd_ >= 0 && ::lseek(fd_, 0, SEEK_SET) == 0;
}

bool ReadPlainFile(const QString &path, QByteArray *content) {
    content->clear();
    if (path.isEmpty()) return false;
    struct stat st;
    const Fd fd(OpenRegular(QFile::encodeName(path).constData(), O_RDONLY, &st));
    if (fd.get() < 0 || st.st_size > kMaxSettingsFileSize) return false;
    // One byte more than the limit tells a file that grew past it meanwhile.
    content->resize(int(st.st_size) + 1);
    qint64 size = 0;
    for (;;) {
        if (size == content->size()) {
            if (size > kMaxSettingsFileSize) break;
            content->resize(int(qMin<qint64>(2 * size + 1, kMaxSettingsFileSize + 1)));
        }
        const qint64 n = ReadSome(fd.get(), content->data() + size, content->size() - size);
        if (n < 0) break;
        if (n == 0) {
            content->resize(int(size));
            return true;
        }
        size += n;
    }
    content->clear();
    return false;
}

bool AppendHistoryRow(const QString &path, const QByteArray &row) {
    if (path.isEmpty()) return false;
    const QByteArray name = QFile::encodeName(path);
    QMutexLocker locker(&AppendLock());
    // Read and write, for its last byte; the size and that byte are read under the lock,
    // so no other copy's row is half written then.
    bool created = false;
    const Fd fd(OpenLocked(name.constData(), O_RDWR | O_APPEND, &created));
    struct stat st;
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) return false;
    // An empty file was made by a run that wrote nothing into it: it still lacks its
    // header. One just made may already hold another copy's first row.
    const QByteArray data = st.st_size == 0                          ? kHistoryHeader + row
                            : EndsWithLineFeed(fd.get(), st.st_size) ? row
                                                                     : '\n' + row;
    const qint64 written = WriteAll(fd.get(), data.constData(), data.size());
    if (written == data.size()) return true;
    // Cut back only what this write added; never a byte that someone else wrote.
    struct stat now;
    if (written > 0 && ::fstat(fd.get(), &now) == 0 && now.st_size == st.st_size + written)
        ::ftruncate(fd.get(), st.st_size);
    // Not even the header went into the file made here: it is taken back, if still ours.
    if (created && st.st_size == 0 && ::fstat(fd.get(), &now) == 0 && now.st_size == 0 &&
        StillNamed(name.constData(), fd.get()))
        ::unlink(name.constData());
    return false;
}

bool WritePlainFile(const QString &path, const QByteArray &content) {
    return ReplacePlainFile(path, [&content](int fd) {
        return WriteAll(fd, content.constData(), content.size()) == content.size();
    });
}

bool CopyPlainFile(const QString &from, const QString &to) {
    PlainFileReader source(from);
    if (!source.isOpen() || to.isEmpty()) return false;
    struct stat target;
    if (::stat(QFile::encodeName(to).constData(), &target) == 0 &&
        target.st_dev == source.device() && target.st_ino == source.inode())
        return false;
    QByteArray piece(int(kCopyPiece), Qt::Uninitialized);
    return ReplacePlainFile(to, [&source, &piece](int fd) {
        if (!source.rewind()) return false;  // a second attempt starts over
        for (;;) {
            const qint64 n = source.read(piece.data(), piece.size());
            if (n <= 0) return n == 0;
            if (WriteAll(fd, piece.constData(), n) != n) return false;
        }
    });
}
