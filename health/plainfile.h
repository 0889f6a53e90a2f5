// The per-drive files live in the working directory, which other users may be able to
// write to, while the program runs as root. These helpers touch only regular files,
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

// Appends one history row (ended by a line feed) in a single write. A file it creates,
// and an empty one, gets kHistoryHeader in the same write; a file it created whose first
// write fails is removed again. A file whose last byte is not a line feed (a row torn by
// a crash) gets one first. Content that was there is never cut: a failed or short write
// is cut back to the size before it, so no fragment of it stays. Appends of this process
// are serialised, so two threads never interleave. False when the row was not written.
bool AppendHistoryRow(const QString &path, const QByteArray &row);

// Replaces the file whole: the content goes to a new temporary file beside it, which is
// then renamed over the name, so a full disk or a power cut leaves the old file or the
// new one, never a part. A link at that name is replaced, not followed. Temporaries that
// a killed run of this program left there are removed first. Where the directory
// refuses new files, a regular file at that name (nothing else) is rewritten in place
// instead; when that fails an old content of settings size is put back, though a power
// cut during it can leave a part. False when the new content was not stored.
bool WritePlainFile(const QString &path, const QByteArray &content);

// Copies the regular file from to to, piece by piece, replacing to as WritePlainFile
// does. False, with to untouched, when from cannot be read or when to names from itself,
// through a link or not.
bool CopyPlainFile(const QString &from, const QString &to);
