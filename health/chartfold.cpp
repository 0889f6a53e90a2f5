#include "chartfold.h"

#include <QTextCodec>
#include <QtEndian>
#include <cmath>
#include <cstring>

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
    const char *end = nullptr;
    const char *next = nullptr;
};

// Reads the line at p, looking for its commas and its line feed eight bytes at a time:
// this runs for every history row at every repaint.
Line ScanLine(const char *p, const char *bufferEnd) {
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
    line.end = feed ? feed : bufferEnd;
    line.next = feed ? feed + 1 : bufferEnd;
    if (line.end > p && line.end[-1] == '\r') --line.end;  // as a text reader drops it
    if (fields < kFieldsNeeded) line.stops[fields++] = line.end;
    line.fields = fields;
    return line;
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

ChartPoints FoldHistory(const QByteArray &content, const ChartColumns &columns) {
    // The fold runs over spans of the file; only the seven survivors become texts.
    int count = 0;
    KeySpan keyA[kChartSlots], keyB[kChartSlots];
    Span value[kChartSlots];
    const char *p = content.constData();
    const char *const end = p + content.size();
    if (end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;  // a text reader's BOM

    const int a = columns.keyA, b = columns.keyB, v = columns.value;
    unsigned twins = 0;  // older slots with the newest slot's keys, one bit each
    while (p < end) {
        const Line line = ScanLine(p, end);
        const bool header = line.end - p >= 4 && std::memcmp(p, "Year", 4) == 0;
        p = line.next;
        if (header || line.fields < kFieldsNeeded) continue;

        const KeySpan rowA(line.starts[a], line.stops[a]), rowB(line.starts[b], line.stops[b]);
        const Span rowValue{line.starts[v], int(line.stops[v] - line.starts[v])};
        const int newest = count - 1;
        if (count > 0 && keyA[newest] == rowA && keyB[newest] == rowB) {
            // Another row of the newest group: Fold would hand its value to the newest
            // slot and to the older slots with the same keys, and to no other.
            value[newest] = rowValue;
            for (unsigned t = twins; t; t &= t - 1) value[__builtin_ctz(t)] = rowValue;
            continue;
        }
        Fold(count, keyA, keyB, value, rowA, rowB, rowValue);
        twins = 0;
        for (int j = 0; j + 1 < count; ++j)
            if (keyA[j] == keyA[count - 1] && keyB[j] == keyB[count - 1]) twins |= 1u << j;
    }

    ChartPoints points;
    points.PointCount = count;
    for (int j = 0; j < count; ++j) {
        points.PointKeyA[j] = keyA[j].text();
        points.PointKeyB[j] = keyB[j].text();
        points.PointValue[j] = value[j].text();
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
