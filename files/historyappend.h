// The health history's rows: appended whole, one at a time, by the pages and the
// recorder of every copy of the program.
#pragma once

#include <QByteArray>
#include <QString>

// The health history's first line, "Year,Month,Day,Time,Health,Erase" and a line feed.
extern const char kHistoryHeader[];

// Appends one history row (ended by a line feed) in a single write, holding the
// program's lock (programlock.h), so that the appends of threads and of other copies
// take turns and each sees the file as the last one left it; waits end at one deadline.
// Only a history of our own (ownfile.h) is appended to. A file it creates (0644), and an
// empty one, gets kHistoryHeader in the same write; a file it created whose first write
// fails is removed again, unless another copy's row is in it. A file whose last byte is
// not a line feed (a row torn by a crash) gets one first. Content that was there is
// never cut: a failed or short write is cut back to the size before it, so no fragment
// of it stays. False when the row was not written.
bool AppendHistoryRow(const QString &path, const QByteArray &row);
