// The per-drive files live in the working directory, which other users may be able to
// write to, while the program runs as root. These helpers touch only regular files,
// never follow a symbolic link and never block on a FIFO or a device.
#pragma once

#include <QByteArray>
#include <QString>

// True when path names a regular file itself (not through a link).
bool PlainFileExists(const QString &path);

// The whole file; false (content emptied) when it is missing, a link, not a regular file
// or unreadable.
bool ReadPlainFile(const QString &path, QByteArray *content);

// Appends one history row (ended by a line feed) in a single write. A file it creates
// gets kHistoryHeader in the same write; a file whose last byte is not a line feed (a
// torn row) gets one first. Existing content is never truncated. Appends of this process
// are serialised, so two threads never interleave. False when nothing could be written.
bool AppendHistoryRow(const QString &path, const QByteArray &row);

// Replaces the file whole: the content goes to a new temporary file beside it, which is
// then renamed over the name, so a full disk or a power cut leaves the old file or the
// new one, never a part. A link at that name is replaced, not followed.
bool WritePlainFile(const QString &path, const QByteArray &content);
