/*
 * Wraps the raw calls that the file helpers need: an owning descriptor, a regular-file open that
 * checks the file before and after opening, writes and reads that retry on signals, and a mapping
 * of errno into operator text.
 */
#include "fileio.h"

#include <cerrno>
#include <unistd.h>

#include "filefailure.h"

namespace file_io {

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

void Fd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

int OpenRegular(const char *name, int flags, struct stat *st) {
    struct stat named;
    if (::lstat(name, &named) != 0) return -1;
    if (!S_ISREG(named.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    // Fd closes the descriptor on every early return below; release hands it to the caller only
    // once all the checks pass.
    Fd fd(::open(name, flags | kOpenFlags));
    if (fd.get() < 0) return -1;
    // Comparing device and inode with the lstat result catches a name that was swapped for another
    // file between the look and the open.
    if (::fstat(fd.get(), st) != 0 || !S_ISREG(st->st_mode) || !SameFile(*st, named)) {
        errno = EINVAL;
        return -1;
    }
    return fd.release();
}

qint64 WriteAll(int fd, const char *data, qint64 size) {
    qint64 written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, static_cast<size_t>(size - written));
        if (n < 0) {
            // An interrupted write is retried; any other failure stops the loop with write's errno
            // left in place and a count below size.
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

bool StillNamed(const char *name, int fd) {
    struct stat named, opened;
    return ::lstat(name, &named) == 0 && ::fstat(fd, &opened) == 0 && SameFile(named, opened);
}

bool LocksUnsupported(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS;
}

QString FailureText(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return QStringLiteral("the disk is full");
    case EACCES:
    case EPERM:
        return QStringLiteral("permission denied");
    default:
        return ErrnoText(error);
    }
}

}  // namespace file_io
