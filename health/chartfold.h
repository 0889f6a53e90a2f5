// The health chart's rules without the widget: how history rows fold into the seven
// points, and where the points stand.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ctime>
#include <functional>
#include <sys/stat.h>

constexpr int kChartSlots = 7;

// The point window: the health text of the newest row of each of the seven newest
// groups, oldest group in slot 0.
// The reserved name the check finds here is the loop counter of the implicit copy of the
// arrays, which the compiler names, not this code.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
struct ChartPoints {
    int PointCount = 0;
    QString PointValue[kChartSlots];
    QString PointKeyA[kChartSlots];
    QString PointKeyB[kChartSlots];
};

// History columns: Year 0, Month 1, Day 2, Time 3, Health 4, Erase 5.
struct ChartColumns {
    int keyA;
    int keyB;
    int value;

    bool operator==(const ChartColumns &o) const {
        return keyA == o.keyA && keyB == o.keyB && value == o.value;
    }
};
// "Day": month and day; "Month": year and month; any other text: the year alone.
ChartColumns ChartColumnsFor(const QString &displayBy);
// "03/27" or "2021/03"; the year alone when both keys are the one column.
QString ChartLabel(const ChartColumns &columns, const QString &keyA, const QString &keyB);

// One row into the window. Every slot with both keys equal takes the value; unless the
// newest slot was one of them the row opens a new group, the oldest dropping out at seven.
void FoldChartRow(ChartPoints &points, const QString &keyA, const QString &keyB,
                  const QString &value);

// Reads up to size bytes of a history into data: how many, 0 at its end, -1 on an error.
using HistoryReader = std::function<qint64(char *data, qint64 size)>;
// Moves the read position on over at most most bytes of a hole that starts there, bytes
// that read as zeros: how many; 0 at data or at the end; -1 on an error.
using HoleSkipper = std::function<qint64(qint64 most)>;
// The chart reads its history in pieces of this size, whatever the file's.
constexpr int kHistoryPieceSize = 64 * 1024;
// A line longer than this counts by its first kHistoryLineLimit bytes: as a row when they
// hold its first five fields whole, else as none. No history row comes near it.
constexpr int kHistoryLineLimit = 64 * 1024;

// The window of a history file: lines beginning with "Year" and lines of fewer than five
// fields are skipped; keys and values compare as exact texts. The file is read and
// folded in pieces of pieceSize bytes, so memory does not grow with it; a row cut by a
// piece's end is carried over whole. Where skipHole (it may be empty) tells a hole, its
// zeros are taken without being read, and those of a line already past the limit are
// passed over: a hole holds no line feed, so the window is the one of reading them.
// False, points untouched, on an error of either.
bool FoldHistoryPieces(const HistoryReader &read, const HoleSkipper &skipHole,
                       const ChartColumns &columns, ChartPoints *points,
                       int pieceSize = kHistoryPieceSize);

// What the window of a history file depends on besides its columns: the file itself, its
// size and its modification time to the nanosecond. Rows are only ever appended, which
// moves the size, and other writes move the time; a change that keeps both (a rewrite in
// the clock tick of the write before, or a time set back by hand) is not seen.
struct HistoryFileState {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const HistoryFileState &o) const {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};
// The state of the file at path itself, not through a link; false when there is no such
// file or it is not one of our own (ownfile.h).
bool HistoryFileStateOf(const QString &path, HistoryFileState *state);

// The chart's fold of a history file, kept from one repaint to the next: the file is
// folded again only when the path, the columns or the file's state differ from the last
// fold's, so an unchanged history is not read at all.
class ChartFoldCache {
public:
    // The window of the history file at path, through a PlainFileReader with its holes
    // passed over. Empty, and nothing kept, when the file is missing, not a regular file
    // or cannot be read to its end.
    ChartPoints fold(const QString &path, const ChartColumns &columns);

private:
    bool kept_ = false;
    QString path_;
    ChartColumns columns_{};
    HistoryFileState state_;
    ChartPoints points_;
};

// x of slot's point, chart chartWidth wide, pointCount points: up to four stand left of
// and on the middle position, five to seven from the leftmost on.
int ChartPointX(int chartWidth, int pointCount, int slot);
// y of a health text, in 32-bit float arithmetic and truncated; a text that is not a
// number reads as 0, and a value far off the chart is held to a bounded pixel offset.
int ChartPointY(const QString &value);
