// The health chart's rules without the widget: how history rows fold into the seven
// points, and where the points stand.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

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
// The chart reads its history in pieces of this size, whatever the file's.
constexpr int kHistoryPieceSize = 64 * 1024;
// A line longer than this counts by its first kHistoryLineLimit bytes: as a row when they
// hold its first five fields whole, else as none. No history row comes near it.
constexpr int kHistoryLineLimit = 64 * 1024;

// The window of a history file: lines beginning with "Year" and lines of fewer than five
// fields are skipped; keys and values compare as exact texts. The file is read and
// folded in pieces of pieceSize bytes, so memory does not grow with it; a row cut by a
// piece's end is carried over whole. False, points untouched, on a read error.
bool FoldHistoryPieces(const HistoryReader &read, const ChartColumns &columns,
                       ChartPoints *points, int pieceSize = kHistoryPieceSize);
// The same over a history in memory.
ChartPoints FoldHistory(const QByteArray &content, const ChartColumns &columns,
                        int pieceSize = kHistoryPieceSize);

// x of slot's point, chart chartWidth wide, pointCount points: up to four stand left of
// and on the middle position, five to seven from the leftmost on.
int ChartPointX(int chartWidth, int pointCount, int slot);
// y of a health text, in 32-bit float arithmetic and truncated; a text that is not a
// number reads as 0, and a value far off the chart is held to a bounded pixel offset.
int ChartPointY(const QString &value);
