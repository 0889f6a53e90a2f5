#include "historyappend.h"

#include <QFile>
#include <QMutex>
#include <cerrno>
#include <unistd.h>

#include "fileio.h"
#include "filefailure.h"
#include "ownfile.h"
#include "programlock.h"

using file_io::Fd;

const char kHistoryHeader[] = "Year,Month,Day,Time,Health,Erase\n";

namespace {

constexpr mode_t kHistoryMode = 0644;

bool EndsWithLineFeed(int fd, off_t size) {
    char last = '\n';
    return size == 0 || ::pread(fd, &last, 1, size - 1) != 1 || last == '\n';
}

// The history at name opened for appending, made with O_EXCL when missing (*created);
// -1, with the reason set, when it cannot be opened or is not one of our own.
int OpenHistory(const char *name, const Deadline &deadline, bool *created) {
    for (;;) {
        *created = false;
        struct stat st;
        int fd = file_io::OpenRegular(name, O_RDWR | O_APPEND, &st);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(name, O_RDWR | O_APPEND | O_CREAT | O_EXCL | file_io::kOpenFlags,
                        kHistoryMode);
            if (fd < 0 && errno == EEXIST && !deadline.passed()) continue;  // made meanwhile
            *created = fd >= 0;
            if (*created) return fd;
        }
        if (fd < 0) {
            const int error = errno;
            struct stat named;
            SetFileFailure(error == EINVAL && ::lstat(name, &named) == 0
                               ? NotOwnFileReason(named)
                               : file_io::FailureText(error));
            return -1;
        }
        const QString why = NotOwnFileReason(st);
        if (why.isEmpty()) return fd;
        ::close(fd);
        SetFileFailure(why);
        return -1;
    }
}

}  // namespace

bool AppendHistoryRow(const QString &path, const QByteArray &row) {
    if (path.isEmpty()) {
        SetFileFailure(QStringLiteral("no file name was given"));
        return false;
    }
    const QByteArray name = QFile::encodeName(path);
    static QMutex threads;
    QMutexLocker locker(&threads);
    const Deadline deadline;
    const ProgramLock lock(deadline);
    if (!lock.got()) return false;
    // Read and write, for its last byte; the size and that byte are read under the lock,
    // so no other copy's row is half written then.
    bool created = false;
    const Fd fd(OpenHistory(name.constData(), deadline, &created));
    struct stat st;
    if (fd.get() < 0) return false;
    if (::fstat(fd.get(), &st) != 0) {
        SetFileFailure(ErrnoText(errno));
        return false;
    }
    // An empty file was made by a run that wrote nothing into it: it still lacks its
    // header. One just made may already hold another copy's first row.
    const QByteArray data = st.st_size == 0                          ? kHistoryHeader + row
                            : EndsWithLineFeed(fd.get(), st.st_size) ? row
                                                                     : '\n' + row;
    const qint64 written = file_io::WriteAll(fd.get(), data.constData(), data.size());
    if (written == data.size()) return true;
    SetFileFailure(file_io::FailureText(errno));
    // Cut back only what this write added; never a byte that someone else wrote.
    struct stat now;
    if (written > 0 && ::fstat(fd.get(), &now) == 0 && now.st_size == st.st_size + written)
        ::ftruncate(fd.get(), st.st_size);
    // Not even the header went into the file made here: it is taken back, if still ours.
    if (created && st.st_size == 0 && ::fstat(fd.get(), &now) == 0 && now.st_size == 0 &&
        file_io::StillNamed(name.constData(), fd.get()))
        ::unlink(name.constData());
    return false;
}
