// The per-drive files live in the working directory, which other users may be able to
// write to, while the program runs as root; a second copy of the program may work on the
// same files at the same time. These helpers touch only regular files,
// never follow a symbolic link, never open anything but a regular file for writing and
// never block on a FIFO or a device. No file, however large, is read whole unless it is
// small enough to be a settings file.
#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

// Above the largest INI or tools settings file that the pages can write (twelve fields
// of at most 32767 characters, 1.2 MB in UTF-8; a real one holds a few hundred bytes),
// and small enough to read at every refresh without a noticeable pause.
constexpr qint64 kMaxSettingsFileSize = 2 * 1024 * 1024;

// True when path names a regular file itself (not through a link).
bool PlainFileExists(const QString &path);

// The whole file; false (content emptied) when it is missing, a link, not a regular file,
// unreadable or larger than kMaxSettingsFileSize, which is refused without being read.
bool ReadPlainFile(const QString &path, QByteArray *content);

// A regular file opened for reading, to be read piece by piece: a history of any size.
// Not open when the name is missing, a link or not a regular file, or cannot be read.
class PlainFileReader {
public:
    explicit PlainFileReader(const QString &path);
    ~PlainFileReader();
    PlainFileReader(const PlainFileReader &) = delete;
    PlainFileReader &operator=(const PlainFileReader &) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // Up to size bytes into data: how many, 0 at the end, -1 on a read error.
    qint64 read(char *data, qint64 size);
    // Moves on over at most most bytes of a hole at the read position, bytes that would
    // read as zeros: how many. 0 at data, at the end, or where the file system tells no
    // holes; -1 on an error.
    qint64 skipHole(qint64 most);
    // Back to the first byte; false when that fails.
    bool rewind();
    // The file itself, told apart from every other by these two.
    dev_t device() const { return device_; }
    ino_t inode() const { return inode_; }

private:
    int fd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

// The health history's first line, "Year,Month,Day,Time,Health,Erase" and a line feed.
extern const char kHistoryHeader[];

// Appends one history row (ended by a line feed) in a single write, holding the file's
// lock (flock), so that the appends of threads and of other copies of the program take
// turns and each sees the file as the last one left it. The lock is waited for a few
// seconds at most, as another user may hold it for ever; then the append fails. A file
// it creates, and an empty one, gets kHistoryHeader in the same write; a file it created
// whose first write fails is removed again, unless another copy's row is in it. A file
// whose last byte is not a line feed (a row torn by a crash) gets one first. Content that
// was there is never cut: a failed or short write is cut back to the size before it, so
// no fragment of it stays. False when the row was not written.
bool AppendHistoryRow(const QString &path, const QByteArray &row);

// Replaces the file whole: the content goes to a new temporary file beside it, which is
// then renamed over the name, so a full disk or a power cut leaves the old file or the
// new one, never a part, and of copies that replace one name at once one stays whole. A
// link at that name is replaced, not followed. The new file belongs to the program's
// user and takes the read and write bits of a file of that user that it replaces, else
// 0644; it is never set-id, sticky or executable. Temporaries that a killed run of this
// program left there (names of the program's own pattern that no live copy holds) are
// removed first. Where the directory refuses new files, the file itself is rewritten in
// place under its lock, and only a regular file with one name, readable and writable and
// of settings size: it is put back whole when the rewrite fails, though a power cut
// during it can leave a part. Anything else fails with nothing changed. False when the
// new content was not stored.
bool WritePlainFile(const QString &path, const QByteArray &content);

// Copies the regular file from to to, piece by piece, replacing to as WritePlainFile
// does. False, with to untouched, when from cannot be read or when to names from itself,
// through a link or not.
bool CopyPlainFile(const QString &from, const QString &to);
