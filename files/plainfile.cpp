#include "plainfile.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fileio.h"
#include "filefailure.h"
#include "programlock.h"

using file_io::Fd;
using file_io::FailureText;
using file_io::StillNamed;

namespace {

constexpr mode_t kNewFileMode = 0644;
constexpr qint64 kCopyPiece = 64 * 1024;

// mkostemp's six characters follow the prefix.
constexpr char kTemporaryPrefix[] = ".kestrelwatch-";
constexpr size_t kTemporaryPrefixSize = sizeof kTemporaryPrefix - 1;
constexpr size_t kTemporaryNameSize = kTemporaryPrefixSize + 6;

bool Fail(const QString &why) {
    SetFileFailure(why);
    return false;
}

bool FailWithErrno() { return Fail(FailureText(errno)); }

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

// Opens our own file at name for reading; -1, with the reason set and, for a file that
// is there but not ours, a line on standard error, otherwise.
int OpenOwn(const QString &path, struct stat *st) {
    if (path.isEmpty()) {
        Fail(QStringLiteral("no file name was given"));
        return -1;
    }
    const QByteArray name = QFile::encodeName(path);
    const int fd = file_io::OpenRegular(name.constData(), O_RDONLY, st);
    struct stat named;
    QString why;
    if (fd >= 0) {
        why = NotOwnFileReason(*st);
        if (why.isEmpty()) return fd;
        ::close(fd);
    } else {
        const int error = errno;
        if (error != EINVAL || ::lstat(name.constData(), &named) != 0) {
            Fail(FailureText(error));
            return -1;
        }
        why = NotOwnFileReason(named);
        if (why.isEmpty()) why = QStringLiteral("the file changed while it was opened");
    }
    ReportPassedOver(path, why);
    Fail(why);
    return -1;
}

// Writes the new content to fd from where it stands, leaving the position at its end;
// false on a failure.
using ContentWriter = std::function<bool(int fd)>;

// How the new file takes the name: over whatever stands there, or only at a free name.
enum class Taking { Replace, FreeNameOnly };

// What a replacement keeps of the file it replaces.
enum class Keeping {
    OwnModeOnly,     // a per-drive save: our own file's read and write bits
    OwnerAndMode,    // an export: the owner, group and read and write bits of any file
};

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
// live writer holds its temporary's; a killed one's lock went with it). No other user
// can hold one: a temporary is 0600 until it takes its name. Where the file system has
// no locks, only a holder of the program's lock can tell, as every live writer holds it.
void RemoveStaleTemporaries(const QByteArray &directory, bool programLockHeld) {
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
        const Fd fd(::openat(dirFd, name, O_RDONLY | file_io::kOpenFlags));
        if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || !file_io::SameFile(opened, named))
            continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 &&
            !(programLockHeld && file_io::LocksUnsupported(errno)))
            continue;
        struct stat still;
        if (::fstatat(dirFd, name, &still, AT_SYMLINK_NOFOLLOW) == 0 &&
            file_io::SameFile(still, named))
            ::unlinkat(dirFd, name, 0);
    }
    ::closedir(dir);
}

bool DirectoryRefused(int error) {
    return error == EACCES || error == EPERM;
}

// A new temporary beside the file, 0600, made, locked and still under its name: until
// its lock is held a clean-up may take it for a killed run's and remove it, and then
// another is made. -1, with the reason set, when none was; *refused when the directory
// would not take one.
int MakeTemporary(const QByteArray &directory, const Deadline &deadline, QByteArray *temp,
                  bool *refused) {
    for (;;) {
        *temp = directory + '/' + kTemporaryPrefix + "XXXXXX";
        Fd fd(::mkostemp(temp->data(), O_CLOEXEC));
        if (fd.get() < 0) {
            *refused = DirectoryRefused(errno);
            FailWithErrno();
            return -1;
        }
        const bool locked =
            ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 || file_io::LocksUnsupported(errno);
        if (locked && StillNamed(temp->constData(), fd.get())) return fd.release();
        // A clean-up took it; it goes, by that clean-up's hand or ours.
        if (StillNamed(temp->constData(), fd.get())) ::unlink(temp->constData());
        if (!deadline.pause()) {
            Fail(QStringLiteral("it is locked by another copy of the program"));
            return -1;
        }
    }
}

// The owner and mode that the replacement of the file old (when there was one) takes.
void TakeOverFrom(int fd, const struct stat *old, Keeping keeping) {
    const bool ours = old && NotOwnFileReason(*old).isEmpty();
    if (keeping == Keeping::OwnerAndMode && old && S_ISREG(old->st_mode)) {
        if (old->st_uid != ::geteuid() || old->st_gid != ::getegid())
            (void)::fchown(fd, old->st_uid, old->st_gid);
        ::fchmod(fd, old->st_mode & 0666);
        return;
    }
    ::fchmod(fd, ours ? (old->st_mode & 0666) : kNewFileMode);
}

// Takes name for the temporary: a rename over it, or only where nothing stands there.
int TakeName(const QByteArray &temp, const QByteArray &name, Taking taking) {
    if (taking == Taking::Replace) return ::rename(temp.constData(), name.constData());
    if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without it: a second name, then the temporary's is dropped.
    if (::link(temp.constData(), name.constData()) != 0) return -1;
    ::unlink(temp.constData());
    return 0;
}

struct Replacement {
    QByteArray name, directory;
    const struct stat *old;  // what stood at the name, or nullptr
    Keeping keeping;
    Taking taking;
};

// The replacement through a temporary file; *refused when the directory would not take
// the temporary or its rename. No temporary stays after a failure.
bool ReplaceThroughTemporary(const Replacement &r, const ContentWriter &write,
                             const ProgramLock &lock, const Deadline &deadline, bool *refused) {
    RemoveStaleTemporaries(r.directory, lock.held());
    QByteArray temp;
    const Fd fd(MakeTemporary(r.directory, deadline, &temp, refused));
    if (fd.get() < 0) return false;
    if (!write(fd.get()) || ::fsync(fd.get()) != 0) {
        FailWithErrno();
    } else if (TakeName(temp, r.name, r.taking) == 0) {
        TakeOverFrom(fd.get(), r.old, r.keeping);
        return true;
    } else {
        *refused = DirectoryRefused(errno);
        if (errno == EEXIST) Fail(QStringLiteral("another file stands at that name"));
        else FailWithErrno();
    }
    ::unlink(temp.constData());
    return false;
}

// Opens name as OpenRegular does and takes its own lock within the deadline. Once the
// lock is held the name must still name the file, else another copy replaced or removed
// it meanwhile and the name is opened again. -1, with the reason set, on a failure.
int OpenLocked(const char *name, int flags, const Deadline &deadline) {
    for (;;) {
        struct stat st;
        Fd fd(file_io::OpenRegular(name, flags, &st));
        bool locked = false;
        if (fd.get() < 0) {
            FailWithErrno();
            return -1;
        }
        if (!LockFileWithin(fd.get(), deadline, &locked)) return -1;
        if (!locked || StillNamed(name, fd.get())) return fd.release();
        if (!deadline.pause()) {
            Fail(QStringLiteral("another copy of the program keeps replacing the file"));
            return -1;
        }
    }
}

// The rewrite of the regular file itself, for a directory that takes no new files, under
// the file's lock, which readers may take too. Only what can be put back whole is
// rewritten: a file with one name, readable and writable, of settings size, whose
// content was read whole first; it is put back after a failure.
bool RewriteInPlace(const QByteArray &name, const ContentWriter &write, const Deadline &deadline) {
    const Fd fd(OpenLocked(name.constData(), O_RDWR, deadline));
    struct stat st;
    QByteArray old;
    if (fd.get() < 0) return false;
    if (::fstat(fd.get(), &st) != 0 || st.st_nlink != 1 || st.st_size > kMaxSettingsFileSize ||
        !ReadExactly(fd.get(), st.st_size, &old))
        return Fail(QStringLiteral("the directory takes no new files and the file cannot be "
                                   "rewritten in place"));
    if (::lseek(fd.get(), 0, SEEK_SET) == 0 && write(fd.get())) {
        const off_t end = ::lseek(fd.get(), 0, SEEK_CUR);
        if (end >= 0 && ::ftruncate(fd.get(), end) == 0 && ::fsync(fd.get()) == 0) return true;
    }
    FailWithErrno();
    if (::lseek(fd.get(), 0, SEEK_SET) == 0 &&
        file_io::WriteAll(fd.get(), old.constData(), old.size()) == old.size() &&
        ::ftruncate(fd.get(), st.st_size) == 0)
        ::fsync(fd.get());
    return false;
}

QMutex &ReplaceLock() {
    static QMutex lock;
    return lock;
}

// A save or export of path under the program's lock. An export refuses what is not a
// regular file before anything is written.
bool ReplacePlainFile(const QString &path, Keeping keeping, Taking taking,
                      const ContentWriter &write) {
    if (path.isEmpty()) return Fail(QStringLiteral("no file name was given"));
    const QByteArray name = QFile::encodeName(path);
    QMutexLocker locker(&ReplaceLock());
    const Deadline deadline;
    const ProgramLock lock(deadline);
    if (!lock.got()) return false;
    struct stat old;
    const bool exists = ::lstat(name.constData(), &old) == 0;
    if (keeping == Keeping::OwnerAndMode && exists && !S_ISREG(old.st_mode))
        return Fail(NotOwnFileReason(old));
    const Replacement r{name, QFile::encodeName(QFileInfo(path).path()), exists ? &old : nullptr,
                        keeping, taking};
    bool refused = false;
    if (ReplaceThroughTemporary(r, write, lock, deadline, &refused)) return true;
    return refused && taking == Taking::Replace && RewriteInPlace(name, write, deadline);
}

ContentWriter WriteContent(const QByteArray &content) {
    return [&content](int fd) {
        return file_io::WriteAll(fd, content.constData(), content.size()) == content.size();
    };
}

// Copies size bytes of from to fd at the same offsets, passing over the holes, so that
// fd gets holes where from has them; fd ends positioned at size.
bool CopyHoleForHole(int from, off_t size, int fd, QByteArray *piece) {
    if (::ftruncate(fd, 0) != 0 || ::ftruncate(fd, size) != 0) return false;
    off_t at = 0;
    while (at < size) {
        off_t data = ::lseek(from, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO) break;  // a hole to the end
        if (data < 0) data = at;                // no holes told: all is data
        if (data >= size) break;
        off_t hole = ::lseek(from, data, SEEK_HOLE);
        if (hole < 0 || hole > size) hole = size;
        for (at = data; at < hole;) {
            const ssize_t n = ::pread(from, piece->data(), size_t(qMin<off_t>(piece->size(), hole - at)), at);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            if (n == 0) return ::lseek(fd, size, SEEK_SET) == size;  // cut short meanwhile
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::pwrite(fd, piece->constData() + done, size_t(n - done), at + done);
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) return false;
                done += w;
            }
            at += n;
        }
    }
    return ::lseek(fd, size, SEEK_SET) == size;
}

}  // namespace

PlainFileReader::PlainFileReader(const QString &path) {
    struct stat st;
    fd_ = OpenOwn(path, &st);
    if (fd_ < 0) return;
    device_ = st.st_dev;
    inode_ = st.st_ino;
}

PlainFileReader::~PlainFileReader() {
    if (fd_ >= 0) ::close(fd_);
}

qint64 PlainFileReader::read(char *data, qint64 size) {
    return fd_ < 0 ? -1 : file_io::ReadSome(fd_, data, size);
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
    struct stat st;
    const Fd fd(OpenOwn(path, &st));
    if (fd.get() < 0) return false;
    if (st.st_size > kMaxSettingsFileSize) return Fail(QStringLiteral("the file is too large"));
    // One byte more than the limit tells a file that grew past it meanwhile.
    content->resize(int(st.st_size) + 1);
    qint64 size = 0;
    for (;;) {
        if (size == content->size()) {
            if (size > kMaxSettingsFileSize) break;
            content->resize(int(qMin<qint64>(2 * size + 1, kMaxSettingsFileSize + 1)));
        }
        const qint64 n = file_io::ReadSome(fd.get(), content->data() + size, content->size() - size);
        if (n < 0) {
            FailWithErrno();
            content->clear();
            return false;
        }
        if (n == 0) {
            content->resize(int(size));
            return true;
        }
        size += n;
    }
    content->clear();
    return Fail(QStringLiteral("the file is too large"));
}

bool WritePlainFile(const QString &path, const QByteArray &content) {
    return ReplacePlainFile(path, Keeping::OwnModeOnly, Taking::Replace, WriteContent(content));
}

bool ExportPlainFile(const QString &path, const QByteArray &content) {
    return ReplacePlainFile(path, Keeping::OwnerAndMode, Taking::Replace, WriteContent(content));
}

bool CopyPlainFile(const QString &from, const QString &to) {
    PlainFileReader source(from);
    if (!source.isOpen()) return false;
    if (to.isEmpty()) return Fail(QStringLiteral("no file name was given"));
    struct stat target, st;
    if (::stat(QFile::encodeName(to).constData(), &target) == 0 &&
        target.st_dev == source.device() && target.st_ino == source.inode())
        return Fail(QStringLiteral("the copy would go onto the history itself"));
    if (::fstat(source.handle(), &st) != 0) return FailWithErrno();
    QByteArray piece(int(kCopyPiece), Qt::Uninitialized);
    return ReplacePlainFile(to, Keeping::OwnerAndMode, Taking::Replace,
                            [&source, &st, &piece](int fd) {
                                return CopyHoleForHole(source.handle(), st.st_size, fd, &piece);
                            });
}

bool PlaceOwnCopy(const QString &path, const QByteArray &content) {
    if (path.isEmpty()) return Fail(QStringLiteral("no file name was given"));
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0) {
        if (errno != ENOENT) return FailWithErrno();
        return ReplacePlainFile(path, Keeping::OwnModeOnly, Taking::FreeNameOnly,
                                WriteContent(content)) ||
               IsOwnRegularFile(path);  // made meanwhile by another copy
    }
    const QString why = NotOwnFileReason(st);
    if (!why.isEmpty()) return Fail(why);
    // Our own copy: one cut short by a kill or a full disk is the start of content.
    const Fd fd(file_io::OpenRegular(name.constData(), O_RDONLY, &st));
    QByteArray held;
    if (fd.get() < 0 || st.st_size > content.size() || !ReadExactly(fd.get(), st.st_size, &held) ||
        !content.startsWith(held) || held.size() == content.size())
        return true;
    return ReplacePlainFile(path, Keeping::OwnModeOnly, Taking::Replace, WriteContent(content));
}
