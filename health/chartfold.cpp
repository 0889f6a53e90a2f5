#include "chartfold.h"

#include <QFile>
#include <QTextCodec>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "plainfile.h"

namespace {

// Grid: the 100 line at y 14, 1.32 pixels per percent down to the 0 line at 146.
constexpr float kTopLineY = 14.0f;
constexpr float kPixelsPerPercent = 1.32f;
// Far enough to lie off any chart, near enough for the painter's integer coordinates.
constexpr float kMaxOffChart = 1000.0f;

constexpr int kYear = 0, kMonth = 1, kDay = 2, kHealth = 4;
constexpr int kFieldsNeeded = 5;
constexpr int kLeftMargin = 35;

// The one fold rule, over any texts with ==: QString rows and spans of the file alike.
template <typename Key, typename Value>
void Fold(int &count, Key *keyA, Key *keyB, Value *value, const Key &a, const Key &b,
          const Value &v) {
    bool newestMatched = false;
    for (int j = 0; j < count; ++j) {
        const bool match = keyA[j] == a && keyB[j] == b;
        if (match) value[j] = v;
        newestMatched = match;  // what counts is the last slot's answer
    }
    if (newestMatched) return;
    if (count == kChartSlots) {
        for (int j = 1; j < kChartSlots; ++j) {
            keyA[j - 1] = keyA[j];
            keyB[j - 1] = keyB[j];
            value[j - 1] = value[j];
        }
        --count;
    }
    keyA[count] = a;
    keyB[count] = b;
    value[count] = v;
    ++count;
}

// A field of a line inside the file's bytes.
struct Span {
    const char *data = nullptr;
    int size = 0;

    Span() = default;
    // A constructor, not a braced aggregate: the analyzer follows it into KeySpan's base.
    Span(const char *begin, int length) : data(begin), size(length) {}

    // Decoded as a piece inside the file, not as a file of its own: a byte-order mark at
    // the start of a field is a character of the field, as it is to a text reader, and a
    // sequence that the field's end cuts off gives one replacement character a byte.
    QString text() const {
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        QString decoded = QTextCodec::codecForLocale()->toUnicode(data, size, &state);
        decoded.append(QString(state.remainingChars, QChar::ReplacementCharacter));
        return decoded;
    }
};

// A key field. Keys are short: up to seven bytes and the length packed into one word
// settle a comparison without a call; longer keys go on to compare their bytes.
struct KeySpan : Span {
    uint64_t packed = 0;

    KeySpan() = default;
    KeySpan(const char *begin, const char *end) : Span{begin, int(end - begin)} {
        const int n = size < 7 ? size : 7;
        for (int i = 0; i < n; ++i) packed |= uint64_t(uint8_t(begin[i])) << (8 * i);
        packed |= uint64_t(size < 255 ? size : 255) << 56;
    }
    bool operator==(const KeySpan &o) const {
        if (packed != o.packed) return false;
        return size < 8 || (size == o.size && std::memcmp(data, o.data, size_t(size)) == 0);
    }
};

// The bytes of an 8-byte word that equal the byte repeated in pattern, as the high bit of
// each byte. Exact: no carry crosses from one byte into the next.
inline uint64_t BytesEqual(uint64_t word, uint64_t pattern) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t x = word ^ pattern;
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// One line of the file: its fields up to the fifth, and where the next line starts.
struct Line {
    const char *starts[kFieldsNeeded];
    const char *stops[kFieldsNeeded];
    int fields = 0;  // counted up to kFieldsNeeded
    const char *end = nullptr;     // without a carriage return before the line feed
    const char *rawEnd = nullptr;  // the line feed, or the end of the bytes
    const char *next = nullptr;
    bool ended = false;  // by a line feed
};

// Reads the line at p, looking for its commas and its line feed eight bytes at a time:
// this runs for every history row at every repaint, so it is inlined where it is called.
[[gnu::always_inline]] inline Line ScanLine(const char *p, const char *bufferEnd) {
    constexpr uint64_t kCommas = 0x2C2C2C2C2C2C2C2Cull, kFeeds = 0x0A0A0A0A0A0A0A0Aull;
    Line line;
    int fields = 0;
    auto comma = [&line, &fields](const char *at) {
        if (fields == kFieldsNeeded) return;
        line.stops[fields++] = at;
        if (fields < kFieldsNeeded) line.starts[fields] = at + 1;
    };
    line.starts[0] = p;
    const char *feed = nullptr;
    const char *q = p;
    for (; !feed && bufferEnd - q >= 8; q += 8) {
        const uint64_t word = qFromLittleEndian<quint64>(q);
        uint64_t commas = BytesEqual(word, kCommas);
        if (const uint64_t feeds = BytesEqual(word, kFeeds)) {
            feed = q + (__builtin_ctzll(feeds) >> 3);
            commas &= (feeds & (~feeds + 1)) - 1;  // only those before the feed
        }
        for (; commas; commas &= commas - 1) comma(q + (__builtin_ctzll(commas) >> 3));
    }
    for (; !feed && q < bufferEnd; ++q) {
        if (*q == '\n')
            feed = q;
        else if (*q == ',')
            comma(q);
    }
    line.ended = feed != nullptr;
    line.end = line.rawEnd = feed ? feed : bufferEnd;
    line.next = feed ? feed + 1 : bufferEnd;
    if (line.end > p && line.end[-1] == '\r') --line.end;  // as a text reader drops it
    if (fields < kFieldsNeeded) line.stops[fields++] = line.end;
    line.fields = fields;
    return line;
}

// The fold over lines of the file's bytes; only the seven survivors become texts.
class HistoryFold {
public:
    explicit HistoryFold(const ChartColumns &columns)
        : a_(columns.keyA), b_(columns.keyB), v_(columns.value) {}

    // A line that starts at begin. Its fields point into the caller's bytes until keep().
    [[gnu::always_inline]] void add(const Line &line, const char *begin) {
        const bool header = line.end - begin >= 4 && std::memcmp(begin, "Year", 4) == 0;
        if (header || line.fields < kFieldsNeeded) return;

        const KeySpan rowA(line.starts[a_], line.stops[a_]);
        const KeySpan rowB(line.starts[b_], line.stops[b_]);
        const Span rowValue{line.starts[v_], int(line.stops[v_] - line.starts[v_])};
        const int newest = count_ - 1;
        if (count_ > 0 && keyA_[newest] == rowA && keyB_[newest] == rowB) {
            // Another row of the newest group: Fold would hand its value to the newest
            // slot and to the older slots with the same keys, and to no other.
            value_[newest] = rowValue;
            for (unsigned t = twins_; t; t &= t - 1) value_[__builtin_ctz(t)] = rowValue;
            return;
        }
        Fold(count_, keyA_, keyB_, value_, rowA, rowB, rowValue);
        twins_ = 0;
        for (int j = 0; j + 1 < count_; ++j)
            if (keyA_[j] == keyA_[count_ - 1] && keyB_[j] == keyB_[count_ - 1]) twins_ |= 1u << j;
    }

    // A line longer than kHistoryLineLimit, by its first kHistoryLineLimit bytes; rare,
    // and kept out of the loop over the rows.
    [[gnu::noinline]] void addLong(const char *begin) {
        const Line prefix = ScanLine(begin, begin + kHistoryLineLimit);
        // The fifth field ends at a comma, not at the prefix's end.
        if (prefix.fields == kFieldsNeeded && prefix.stops[kFieldsNeeded - 1] < prefix.end)
            add(prefix, begin);
    }

    // Copies the survivors' bytes out of a piece that is about to be reused.
    void keep() {
        Span *spans[3 * kChartSlots];
        int n = 0;
        for (int j = 0; j < count_; ++j) {
            spans[n++] = &keyA_[j];
            spans[n++] = &keyB_[j];
            spans[n++] = &value_[j];
        }
        size_t total = 0;
        for (int i = 0; i < n; ++i) total += size_t(spans[i]->size);
        current_ ^= 1;  // the other store may hold some of them
        std::string &store = stores_[current_];
        store.clear();
        store.reserve(total);
        for (int i = 0; i < n; ++i) {
            const size_t at = store.size();
            store.append(spans[i]->data, size_t(spans[i]->size));
            spans[i]->data = store.data() + at;
        }
    }

    ChartPoints points() const {
        ChartPoints points;
        points.PointCount = count_;
        for (int j = 0; j < count_; ++j) {
            points.PointKeyA[j] = keyA_[j].text();
            points.PointKeyB[j] = keyB_[j].text();
            points.PointValue[j] = value_[j].text();
        }
        return points;
    }

private:
    const int a_, b_, v_;
    int count_ = 0;
    KeySpan keyA_[kChartSlots], keyB_[kChartSlots];
    Span value_[kChartSlots];
    unsigned twins_ = 0;  // older slots with the newest slot's keys, one bit each
    std::string stores_[2];
    int current_ = 0;
};

// Folds the whole lines of [p, end) and gives back where the rest starts: a line that the
// piece's end cuts, unless it is the last (atEnd) or already past the limit. *skipping:
// the rest of an overlong line, to its line feed, counts for nothing.
const char *FoldLines(HistoryFold &fold, const char *p, const char *end, bool atEnd,
                      bool *skipping) {
    if (*skipping) {
        const void *feed = std::memchr(p, '\n', size_t(end - p));
        if (!feed) return end;
        *skipping = false;
        p = static_cast<const char *>(feed) + 1;
    }
    while (p < end) {
        const Line line = ScanLine(p, end);
        if (!line.ended && !atEnd) {
            if (end - p <= kHistoryLineLimit) return p;  // completed by the next piece
            fold.addLong(p);
            *skipping = true;
            return end;
        }
        if (line.rawEnd - p > kHistoryLineLimit)
            fold.addLong(p);
        else
            fold.add(line, p);
        p = line.next;
    }
    return p;
}

}  // namespace

ChartColumns ChartColumnsFor(const QString &displayBy) {
    if (displayBy == QLatin1String("Day")) return {kMonth, kDay, kHealth};
    if (displayBy == QLatin1String("Month")) return {kYear, kMonth, kHealth};
    return {kYear, kYear, kHealth};
}

QString ChartLabel(const ChartColumns &columns, const QString &keyA, const QString &keyB) {
    if (columns.keyA == columns.keyB) return keyA;
    return keyA + QLatin1Char('/') + keyB;
}

void FoldChartRow(ChartPoints &points, const QString &keyA, const QString &keyB,
                  const QString &value) {
    Fold(points.PointCount, points.PointKeyA, points.PointKeyB, points.PointValue, keyA, keyB,
         value);
}

bool FoldHistoryPieces(const HistoryReader &read, const HoleSkipper &skipHole,
                       const ChartColumns &columns, ChartPoints *points, int pieceSize) {
    pieceSize = qMax(pieceSize, 1);
    // A carried line is at most kHistoryLineLimit long; the next piece goes behind it.
    std::vector<char> buffer(size_t(kHistoryLineLimit) + size_t(pieceSize));
    char *const data = buffer.data();
    HistoryFold fold(columns);
    qint64 carried = 0;
    bool startSeen = false;  // whether the file's first bytes were looked at for a BOM
    bool skipping = false;
    // Holes are looked for at the start and after a zero byte, so that a history without
    // any costs no more than its reads; a hole after data costs one piece read as zeros.
    bool lookForHole = bool(skipHole);
    for (bool atEnd = false; !atEnd;) {
        // A hole's zeros go into the piece as if read, until its line has run past the
        // limit; the rest of such a line is passed over, hole and all, to its line feed.
        const qint64 zeros =
            lookForHole ? skipHole(skipping ? std::numeric_limits<qint64>::max() : pieceSize) : 0;
        if (zeros < 0) return false;
        if (zeros > 0 && skipping) continue;
        if (zeros > 0) std::memset(data + carried, 0, size_t(zeros));
        const qint64 n = zeros > 0 ? zeros : read(data + carried, pieceSize);
        if (n < 0) return false;
        atEnd = n == 0;
        lookForHole = skipHole && n > 0 && data[carried + n - 1] == 0;
        const char *p = data;
        const char *const end = data + carried + n;
        if (!startSeen && (end - p >= 3 || atEnd)) {
            startSeen = true;
            if (end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;  // a text reader's BOM
        }
        if (startSeen) p = FoldLines(fold, p, end, atEnd, &skipping);
        fold.keep();
        carried = end - p;
        std::memmove(data, p, size_t(carried));
    }
    *points = fold.points();
    return true;
}

bool HistoryFileStateOf(const QString &path, HistoryFileState *state) {
    struct stat st;
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0 ||
        !NotOwnFileReason(st).isEmpty())
        return false;
    *state = {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    return true;
}

ChartPoints ChartFoldCache::fold(const QString &path, const ChartColumns &columns) {
    HistoryFileState state;
    const bool exists = HistoryFileStateOf(path, &state);
    if (kept_ && exists && path == path_ && columns == columns_ && state == state_) return points_;
    kept_ = false;
    if (!exists) return ChartPoints();
    PlainFileReader file(path);
    ChartPoints points;
    if (!file.isOpen() ||
        !FoldHistoryPieces([&file](char *data, qint64 size) { return file.read(data, size); },
                           [&file](qint64 most) { return file.skipHole(most); }, columns, &points))
        return ChartPoints();
    // The state was taken before the read, so bytes appended meanwhile show as a change
    // at the next repaint; kept only when the file read is the one whose state it is.
    if (file.device() == state.device && file.inode() == state.inode) {
        kept_ = true;
        path_ = path;
        columns_ = columns;
        state_ = state;
        points_ = points;
    }
    return points;
}

int ChartPointX(int chartWidth, int pointCount, int slot) {
    const int t = (chartWidth - kLeftMargin) / 6;
    const int base = 3 * t;
    const int step = (base - 40) / 3;
    const int position = pointCount <= 4 ? slot + 4 - pointCount : slot;
    return base - 5 + (position - 3) * step;
}

int ChartPointY(const QString &value) {
    bool ok = false;
    float v = value.toFloat(&ok);
    if (!ok || std::isnan(v)) v = 0.0f;
    const float below = 100.0f - v;
    const float drop = below * kPixelsPerPercent;
    float y = kTopLineY + drop;
    // An infinity or a wild figure must not reach the integer conversion.
    if (!(y < kMaxOffChart)) y = kMaxOffChart;
    if (!(y > -kMaxOffChart)) y = -kMaxOffChart;
    return static_cast<int>(y);
}
