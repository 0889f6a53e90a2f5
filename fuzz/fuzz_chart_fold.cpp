// The health chart's fold of a history file: for a file in the locale's encoding (UTF-8),
// the fast fold over the file's bytes, read in pieces of any size, must give what the
// rule gives row by row (lines split at line feeds, a carriage return before one dropped,
// "Year" lines and lines of fewer than five fields skipped, fields split at every comma),
// also with its zeros passed over as holes; and the chart paints whatever the file holds.
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QStringList>
#include <QTextCodec>
#include <cstdint>

#include "chartfold.h"
#include "fuzzdrive.h"
#include "fuzzinput.h"
#include "fuzzpage.h"
#include "historyfold.h"
#include "painterwidget.h"

namespace {

const char *const kDisplayBy[] = {"Day", "Month", "Year", "day"};

PainterWidget *gChart = nullptr;
QCheckBox *gRecording = nullptr;
QComboBox *gDisplayBy = nullptr;
// The chart keeps its fold while the file's size and time stay: a file rewritten in the
// same clock tick could keep both, so the painted inputs take the two names in turn.
const QString kHistoryPaths[] = {QStringLiteral("./history.csv"), QStringLiteral("./other.csv")};
QString gHistoryPath;

// The rule as written: the file as text, one row at a time through FoldChartRow.
ChartPoints FoldRowByRow(QByteArray content, const ChartColumns &columns) {
    if (content.startsWith("\xEF\xBB\xBF")) content.remove(0, 3);
    ChartPoints points;
    for (QByteArray line : content.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        // Only the file's own byte-order mark is a header; one that starts a line is text.
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        const QString text =
            QTextCodec::codecForLocale()->toUnicode(line.constData(), line.size(), &state);
        if (text.startsWith(QLatin1String("Year"))) continue;
        const QStringList row = text.split(QLatin1Char(','));
        if (row.size() < 5) continue;
        FoldChartRow(points, row[columns.keyA], row[columns.keyB], row[columns.value]);
    }
    return points;
}

void CheckSame(const ChartPoints &fast, const ChartPoints &rule) {
    FUZZ_CHECK(fast.PointCount == rule.PointCount);
    for (int j = 0; j < kChartSlots; ++j) {
        FUZZ_CHECK(fast.PointKeyA[j] == rule.PointKeyA[j]);
        FUZZ_CHECK(fast.PointKeyB[j] == rule.PointKeyB[j]);
        FUZZ_CHECK(fast.PointValue[j] == rule.PointValue[j]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    UseFuzzDriveAndFolder();
    QWidget *page = FuzzPageContainer(argc, argv);
    gRecording = new QCheckBox(page);
    gRecording->setChecked(true);
    gDisplayBy = new QComboBox(page);
    for (const char *text : kDisplayBy) gDisplayBy->addItem(QLatin1String(text));
    gChart = new PainterWidget(page);
    gChart->RecordingBox = gRecording;
    gChart->DisplayByCombo = gDisplayBy;
    gChart->PageHealthCsvPath = &gHistoryPath;
    gChart->setFixedSize(634, 236);  // as the health page makes it
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t mode = in.byte();
    const QByteArray content(reinterpret_cast<const char *>(in.rest()), int(in.restSize()));
    const QString displayBy = QLatin1String(kDisplayBy[mode % 4]);
    const ChartColumns columns = ChartColumnsFor(displayBy);

    // The high four bits cut the file into pieces of 1 to 15 bytes; 0 reads it as the chart does.
    const int piece = (mode >> 4) ? (mode >> 4) : kHistoryPieceSize;
    const ChartPoints fast = FoldHistory(content, columns, piece);
    // Its zeros taken as holes of 1 to 4 bytes a block, passed over unread: the same window.
    CheckSame(FoldHistory(content, columns, piece, 1 + ((mode >> 2) & 3)), fast);
    // Where the bytes are not UTF-8, texts that decode alike may differ in their bytes,
    // and the fast fold tells groups apart by their bytes.
    QTextCodec::ConverterState utf8;
    QTextCodec::codecForName("UTF-8")->toUnicode(content.constData(), content.size(), &utf8);
    const bool text = utf8.invalidChars == 0 && utf8.remainingChars == 0;
    if (text) CheckSame(fast, FoldRowByRow(content, columns));
    FUZZ_CHECK(fast.PointCount >= 0 && fast.PointCount <= kChartSlots);
    for (int j = 0; j < fast.PointCount; ++j) {
        if (text && j > 0)  // a new group opens only when the newest slot's keys differ
            FUZZ_CHECK(fast.PointKeyA[j] != fast.PointKeyA[j - 1] ||
                       fast.PointKeyB[j] != fast.PointKeyB[j - 1]);
        const int x = ChartPointX(gChart->width(), fast.PointCount, j);
        FUZZ_CHECK(x >= 0 && x < gChart->width());
        const int y = ChartPointY(fast.PointValue[j]);
        FUZZ_CHECK(y >= -1000 && y <= 1000);
        ChartLabel(columns, fast.PointKeyA[j], fast.PointKeyB[j]);
    }

    // A quarter of the inputs are painted, from the file, as the health page shows it.
    if ((mode & 0x0C) == 0x0C) {
        gHistoryPath = kHistoryPaths[gHistoryPath == kHistoryPaths[0]];
        WriteFileHere(gHistoryPath, content);
        gDisplayBy->setCurrentIndex(mode % 4);
        QImage image(gChart->size(), QImage::Format_RGB32);
        gChart->render(&image);
        CheckSame(*gChart, fast);
    }
    return 0;
}
