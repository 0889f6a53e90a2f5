// The per-drive files live in the working directory, which other local users may be able
// to write to, while the program runs as root; a second copy of the program may work on
// the same files at the same time.
//
// Against other users: a file is read only when it is our own (ownfile.h), so nothing
// they plant or can change is trusted; anything else counts as absent. Nothing but a
// regular file is opened, no link is followed, no FIFO or device is waited on, and no
// file is read whole unless it is small enough to be a settings file. Temporaries are
// 0600 until renamed into place.
//
// Against other copies: every save and append holds the program's lock (programlock.h),
// which only the program's user can take, so copies take turns while no other user can
// delay or stop a save or an append. All waits of one call end at one deadline of a few
// seconds; where no lock can be had the work goes on unlocked.
//
// Every function here that returns false says why through SetFileFailure (filefailure.h).
#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

#include "historyappend.h"
#include "ownfile.h"

// Above the largest INI or tools settings file that the pages can write (twelve fields
// of at most 32767 characters, 1.2 MB in UTF-8; a real one holds a few hundred bytes),
// and small enough to read at every refresh without a noticeable pause.
constexpr qint64 kMaxSettingsFileSize = 2 * 1024 * 1024;

// The whole file; false (content emptied) when it is missing, not one of our own (a line
// on standard error says so), unreadable or larger than kMaxSettingsFileSize, which is
// refused without being read.
bool ReadPlainFile(const QString &path, QByteArray *content);

// One of our own files opened for reading, to be read piece by piece: a history of any
// size. Not open when the name is missing, not one of our own (a line on standard error
// says so) or cannot be read.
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
    // The open file, for a copy that reads it hole by hole.
    int handle() const { return fd_; }

private:
    int fd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

// Saves a per-drive file whole: the content goes to a new temporary file beside it,
// which is then renamed over the name, so a full disk or a power cut leaves the old file
// or the new one, never a part, and of copies that replace one name at once one stays
// whole. Whatever stood at the name, a link or another user's file included, is
// replaced, not followed. The new file belongs to the program's user and takes the read
// and write bits of one of our own files that it replaces, else 0644. Temporaries that a
// killed run left there (names of the program's own pattern that no live copy holds)
// are removed first. Where the directory refuses new files, the file itself is rewritten
// in place under its lock, and only a regular file with one name, readable and writable
// and of settings size: it is put back whole when the rewrite fails, though a power cut
// during it can leave a part. Anything else fails with nothing changed, and no
// temporary stays. False when the new content was not stored.
bool WritePlainFile(const QString &path, const QByteArray &content);

// An export to a name that the operator chose: stored as WritePlainFile stores, but only
// over a regular file or at a new name; a link, FIFO, device or directory there is
// refused with nothing changed. A file it replaces keeps its owner, group and read and
// write bits (never set-id or execute bits); a new one is the program's, 0644.
bool ExportPlainFile(const QString &path, const QByteArray &content);

// Exports our own file from to to, as ExportPlainFile does, piece by piece and hole for
// hole, so the copy takes no more of the disk than from does. False, with to untouched,
// when from cannot be read or is not ours, or when to names from itself, through a link
// or not.
bool CopyPlainFile(const QString &from, const QString &to);

// Puts content at path as a file of its own, 0644, written whole before it takes the
// name, so a kill or a full disk leaves no cut copy there. A copy of ours that a killed
// or cut write left (the start of content, or empty) is replaced; anything else at the
// name, the operator's own edit included, stays as it is. True when path now names our
// own file, whole or edited by its owner.
bool PlaceOwnCopy(const QString &path, const QByteArray &content);
