// Small system-call helpers that the file helpers of this folder share; not for use
// outside it.
#pragma once

#include <QByteArray>
#include <QString>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace file_io {

// Never follows a link, never waits on a FIFO, never takes a terminal.
constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd();
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd);

private:
    int fd_;
};

inline bool SameFile(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens name only when it is a regular file, looked at before it is opened, so that no
// device or FIFO is ever opened; the file opened must be the one looked at. -1 with
// errno ENOENT when nothing has the name, EINVAL when something other than a regular
// file has it.
int OpenRegular(const char *name, int flags, struct stat *st);

// Bytes written until the first failure.
qint64 WriteAll(int fd, const char *data, qint64 size);
// read() again after a signal.
qint64 ReadSome(int fd, char *data, qint64 size);

// True when name still names the file open at fd.
bool StillNamed(const char *name, int fd);

// The file system offers no locks at all.
bool LocksUnsupported(int error);

// The reason for a failure with errno error, in the operator's words where we have them.
QString FailureText(int error);

}  // namespace file_io
