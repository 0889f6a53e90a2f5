// The chart's fold over a history held in memory, for tests and fuzz targets: the same
// piece-by-piece fold as over a file, with holes simulated in its zeros.
#pragma once

#include <QByteArray>
#include <algorithm>
#include <cstring>

#include "chartfold.h"

// The window of content read in pieces of pieceSize bytes. With holeBlock above 0 its
// zeros are holes where they fill aligned blocks of holeBlock bytes, or run to its end,
// as a file system keeps them.
inline ChartPoints FoldHistory(const QByteArray &content, const ChartColumns &columns,
                               int pieceSize = kHistoryPieceSize, int holeBlock = 0) {
    const char *const bytes = content.constData();
    const qint64 size = content.size();
    qint64 at = 0;
    const HistoryReader read = [bytes, size, &at](char *data, qint64 most) {
        const qint64 n = qMin(most, size - at);
        std::memcpy(data, bytes + at, size_t(n));
        at += n;
        return n;
    };
    // The hole runs from the start of at's block over every block of zeros after it.
    const HoleSkipper skipHole = [bytes, size, holeBlock, &at](qint64 most) {
        qint64 holeEnd = at - at % holeBlock;
        while (holeEnd < size) {
            const qint64 blockEnd = qMin(holeEnd + holeBlock, size);
            if (std::any_of(bytes + holeEnd, bytes + blockEnd, [](char c) { return c != 0; }))
                break;
            holeEnd = blockEnd;
        }
        const qint64 n = holeEnd > at ? qMin(most, holeEnd - at) : 0;
        at += n;
        return n;
    };
    ChartPoints points;
    FoldHistoryPieces(read, holeBlock > 0 ? skipHole : HoleSkipper(), columns, &points, pieceSize);
    return points;
}
