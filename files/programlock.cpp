#include "programlock.h"

#include <QByteArray>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "fileio.h"
#include "filefailure.h"
#include "sysio.h"

namespace {

// Another copy holds the lock for micro- to milliseconds.
constexpr std::chrono::seconds kFileDeadline(3);
// Short, so that a waiter gets its turn soon after a copy lets go; a long wait, once
// it is clear that no copy lets go soon, wakes up less often.
constexpr std::chrono::milliseconds kFirstPause(1), kLongestPause(4);
constexpr std::chrono::milliseconds kFirstPauses(1000);
constexpr char kLockFileName[] = "files.lock";

// The lock file of the program's user, or -1 when its directory is not one that only
// that user can enter.
int OpenLockFile() {
    const uid_t user = ::geteuid();
    QByteArray directory = drive_io::LockDirectoryPath();
    if (user != 0) directory += '-' + QByteArray::number(user);
    constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    file_io::Fd dir(::open(directory.constData(), kDirectoryFlags));
    if (dir.get() < 0 && errno == ENOENT && ::mkdir(directory.constData(), 0700) == 0)
        dir.reset(::open(directory.constData(), kDirectoryFlags));
    struct stat st;
    if (dir.get() < 0 || ::fstat(dir.get(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != user || (st.st_mode & 077) != 0)
        return -1;
    file_io::Fd fd(::openat(dir.get(), kLockFileName, O_RDWR | O_CREAT | file_io::kOpenFlags, 0600));
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != user)
        return -1;
    return fd.release();
}

}  // namespace

Deadline::Deadline()
    : until_(std::chrono::steady_clock::now() + kFileDeadline), pause_(kFirstPause) {}

bool Deadline::passed() const { return std::chrono::steady_clock::now() >= until_; }

bool Deadline::pause() const {
    if (passed()) return false;
    std::this_thread::sleep_for(std::min(pause_, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                      until_ - std::chrono::steady_clock::now())));
    if (std::chrono::steady_clock::now() + kFileDeadline - kFirstPauses > until_)
        pause_ = kLongestPause;
    return true;
}

bool LockFileWithin(int fd, const Deadline &deadline, bool *locked) {
    *locked = false;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return *locked = true;
        if (errno == EINTR) continue;
        if (file_io::LocksUnsupported(errno)) return true;
        if (errno != EWOULDBLOCK) {
            SetFileFailure(ErrnoText(errno));
            return false;
        }
        if (!deadline.pause()) {
            SetFileFailure(QStringLiteral("it is locked by another copy of the program"));
            return false;
        }
    }
}

ProgramLock::ProgramLock(const Deadline &deadline) : fd_(OpenLockFile()) {
    bool locked = false;
    got_ = fd_ < 0 || LockFileWithin(fd_, deadline, &locked);
    if (got_ && !locked && fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

ProgramLock::~ProgramLock() {
    if (fd_ >= 0) ::close(fd_);
}
