// The history chart: folding rows into points, their positions, and what is painted.
#include <QComboBox>
#include <QRandomGenerator>
#include <QtTest>
#include <sys/wait.h>
#include <unistd.h>

#include "chartfold.h"
#include "childprocess.h"
#include "fakedrive.h"
#include "healthwiring.h"
#include "layoutfonts.h"
#include "localecodec.h"
#include "painterwidget.h"

namespace {

// Rows of history text, one a line: "yyyy-MM-dd health".
QByteArray History(const QStringList &rows) {
    QByteArray text = "Year,Month,Day,Time,Health,Erase\n";
    for (const QString &r : rows) {
        const QStringList parts = r.split(' ');
        const QDate d = QDate::fromString(parts[0], Qt::ISODate);
        text += d.toString("yyyy,MM,dd").toLatin1() + ",12:00," + parts[1].toLatin1() + ",0\n";
    }
    return text;
}

QStringList Days(int first, int last) {
    QStringList rows;
    for (int d = first; d <= last; ++d)
        rows << QString("2021-03-%1 %2").arg(d, 2, 10, QChar('0')).arg(100 - d);
    return rows;
}

// "label=value" of each slot, oldest first.
QStringList Slots(const ChartPoints &p, const ChartColumns &columns) {
    QStringList out;
    for (int j = 0; j < p.PointCount; ++j)
        out << ChartLabel(columns, p.PointKeyA[j], p.PointKeyB[j]) + "=" + p.PointValue[j];
    return out;
}

bool IsBlue(const QImage &image, int x, int y) {
    return image.pixel(x, y) == qRgb(0, 0, 255);
}

// Text is smoothed: blue, or white tinted with it.
bool IsBluish(const QImage &image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return qBlue(p) > qRed(p) + 60 && qRed(p) == qGreen(p);
}

int BlueIn(const QImage &image, const QRect &area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += IsBluish(image, x, y);
    return n;
}

// The chart's rule step by step: lines split as text, each handed to GetData.
ChartPoints FoldByRows(const QByteArray &history, const ChartColumns &columns) {
    PainterWidget chart(nullptr);
    QString text = QString::fromLatin1(history);
    if (text.endsWith('\n')) text.chop(1);
    for (QString line : text.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        const QStringList row = line.split(',');
        if (!line.startsWith("Year") && row.size() >= 5)
            chart.GetData(row, columns.keyA, columns.keyB, columns.value);
    }
    return chart;
}

// Piece sizes that cut rows, fields and line ends at every place, and the chart's own.
const int kPieceSizes[] = {1, 2, 3, 7, 8, 9, 64, kHistoryPieceSize};

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

}  // namespace

class TestHealthChart : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UseLayoutFonts(); }

    void fold_data() {
        QTest::addColumn<QByteArray>("history");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("points");
        QTest::newRow("three rows over two days")
            << History({"2021-03-25 99.9", "2021-03-25 99.8", "2021-03-26 99.7"}) << "Day"
            << QStringList{"03/25=99.8", "03/26=99.7"};
        QTest::newRow("eight days: the first drops out")
            << History(Days(1, 8)) << "Day"
            << QStringList{"03/02=98", "03/03=97", "03/04=96", "03/05=95",
                           "03/06=94", "03/07=93", "03/08=92"};
        QTest::newRow("one month by month")
            << History(Days(1, 8)) << "Month" << QStringList{"2021/03=92"};
        QTest::newRow("one month by year")
            << History(Days(1, 8)) << "Year" << QStringList{"2021=92"};
        QTest::newRow("unknown period: by year")
            << History(Days(1, 2)) << "Week" << QStringList{"2021=98"};
        QTest::newRow("a day of an earlier year updates its slot too")
            << History({"2023-03-25 90", "2023-03-26 89", "2024-03-25 70", "2024-03-25 69"})
            << "Day" << QStringList{"03/25=69", "03/26=89", "03/25=69"};
        QTest::newRow("long keys differ past their eighth byte")
            << QByteArray("2021ABCDEFG1,1,1,,10,\n2021ABCDEFG2,1,1,,20,\n2021ABCDEFG2,1,1,,30,\n")
            << "Year" << QStringList{"2021ABCDEFG1=10", "2021ABCDEFG2=30"};
        QTest::newRow("header only") << History({}) << "Day" << QStringList{};
        QTest::newRow("header-like, short and empty lines skipped")
            << QByteArray(
                   "Year,Month,Day,Time,Health,Erase\n2021,03,01,10:00,99,1\n"
                   "Year,03,02,10:00,1,1\n2021,03,03,10:00\n\n2021,03,04,10:00,97,1\n")
            << "Day" << QStringList{"03/01=99", "03/04=97"};
        QTest::newRow("empty fields kept; keys compare as texts")
            << QByteArray("2021,3,01,,98,\n2021,03,01,,97,\n2021,03,01,,,\n") << "Day"
            << QStringList{"3/01=98", "03/01="};
        QTest::newRow("carriage returns and a torn last row")
            << QByteArray("2021,03,01,10:00,99,1\r\n2021,03,02,10:00,98") << "Day"
            << QStringList{"03/01=99", "03/02=98"};
    }
    // The whole-file fold, and GetData fed the rows split as text.
    void fold() {
        QFETCH(QByteArray, history);
        QFETCH(QString, mode);
        QFETCH(QStringList, points);
        const ChartColumns columns = ChartColumnsFor(mode);
        for (const int piece : kPieceSizes)
            QVERIFY2(Slots(FoldHistory(history, columns, piece), columns) == points,
                     qPrintable(QString("piece %1").arg(piece)));
        QCOMPARE(Slots(FoldByRows(history, columns), columns), points);
    }

    // A line past the limit counts by its first kHistoryLineLimit bytes: a row when they
    // hold its first five fields, else none; never as two rows, whatever the pieces.
    void overlongLines() {
        const QByteArray tail(70000, 'x'), health(70000, '9');
        const QByteArray history = "2021,03,01,10:00,99,1\n"
                                   "2021,03,02,10:00,98," + tail + "\n"
                                   "2021,03,03,10:00," + health + ",1\n"
                                   "2021,03,04,10:00,97,1\r\n"
                                   "2021,03,05,10:00,96," + tail;
        // Exactly at the limit the line is whole, its health field running to its end.
        const QByteArray start = "2021,03,06,10:00,";
        const QByteArray atLimit = start + QByteArray(kHistoryLineLimit - start.size(), '5');
        const ChartColumns day = ChartColumnsFor("Day");
        for (const int piece : {997, kHistoryPieceSize, 3 * kHistoryPieceSize}) {
            QCOMPARE(Slots(FoldHistory(history, day, piece), day),
                     QStringList({"03/01=99", "03/02=98", "03/04=97", "03/05=96"}));
            const ChartPoints whole = FoldHistory(atLimit + "\n" + atLimit + "5\n", day, piece);
            QCOMPARE(whole.PointCount, 1);
            QCOMPARE(whole.PointValue[0], QString(atLimit.mid(start.size())));
        }
    }

    // The fold's memory does not grow with the file: 48 MiB of rows and a gigabyte of hole,
    // as a crash can leave one. Measured in a child process of its own, whose peak starts
    // from what it holds, not from what the tests before took.
    void hugeHistoryInBoundedMemory() {
        QTemporaryDir dir;
        const QString path = dir.filePath("huge_Health.csv");
        QByteArray rows;
        while (rows.size() < (1 << 20)) rows += "2021,03,25,12:00,90,0\n";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (int mib = 0; mib < 48; ++mib) QCOMPARE(file.write(rows), qint64(rows.size()));
        QVERIFY(file.resize(file.size() + (qint64(1) << 30)));
        QVERIFY(file.seek(file.size()));
        file.write("\n2021,03,26,12:00,80,0\n");
        file.close();

        PainterWidget chart(nullptr);
        QComboBox combo;
        combo.addItem("Day");
        chart.DisplayByCombo = &combo;
        chart.HealthCsvPath = path;
        const int status = RunInChild([&chart] {
            const long before = PeakKiB();
            chart.ReadHealthData();
            if (PeakKiB() - before >= 16 * 1024) return 1;
            return Slots(chart, ChartColumnsFor("Day")) == QStringList({"03/25=90", "03/26=80"})
                       ? 0
                       : 2;
        });
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);  // 1: memory grew with the file; 2: wrong points
    }

    // Fields are decoded as pieces of the file, in the UTF-8 locale where this matters: a
    // byte-order mark that begins one is a character of it, and a sequence that a comma
    // cuts off is replaced, not dropped.
    void fieldTextsInUtf8() {
        const LocaleCodecScope utf8("UTF-8");
        const ChartPoints p = FoldHistory(
            "2021,03,01,,\xEF\xBB\xBF"
            "98,\n2021,03,02,,97\xC3,\n",
            ChartColumnsFor("Day"));
        QCOMPARE(p.PointCount, 2);
        QCOMPARE(p.PointValue[0], QString(QChar(0xFEFF)) + "98");
        QCOMPARE(p.PointValue[1], "97" + QString(QChar::ReplacementCharacter));
    }

    // Odd histories of short fields, commas, blanks and line ends, read in pieces of
    // any size: both folds agree.
    void randomHistoriesAgree() {
        QRandomGenerator random(20240305);
        const char alphabet[] = "0123,,,\r\n Y";
        for (int round = 0; round < 500; ++round) {
            QByteArray history;
            const int size = random.bounded(400);
            for (int i = 0; i < size; ++i)
                history += alphabet[random.bounded(int(sizeof alphabet) - 1)];
            const int piece = kPieceSizes[random.bounded(int(std::size(kPieceSizes)))];
            for (const char *mode : {"Day", "Month", "Year"}) {
                const ChartColumns columns = ChartColumnsFor(mode);
                QCOMPARE(Slots(FoldHistory(history, columns, piece), columns),
                         Slots(FoldByRows(history, columns), columns));
            }
        }
    }

    void pointX_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("xs");
        QTest::newRow("1") << 1 << QList<int>{292};
        QTest::newRow("2") << 2 << QList<int>{207, 292};
        QTest::newRow("4") << 4 << QList<int>{37, 122, 207, 292};
        QTest::newRow("5") << 5 << QList<int>{37, 122, 207, 292, 377};
        QTest::newRow("7") << 7 << QList<int>{37, 122, 207, 292, 377, 462, 547};
    }
    void pointX() {
        QFETCH(int, count);
        QFETCH(QList<int>, xs);
        QList<int> got;
        for (int slot = 0; slot < count; ++slot) got << ChartPointX(634, count, slot);
        QCOMPARE(got, xs);
    }

    void pointY_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("y");
        QTest::newRow("100") << "100" << 14;
        QTest::newRow("50") << "50" << 80;
        QTest::newRow("0") << "0" << 146;
        QTest::newRow("66.6667 truncates") << "66.6667" << 57;
        // In 32-bit floats; in doubles these give 116 and 128.
        QTest::newRow("21.9697 in float") << "21.9697" << 117;
        QTest::newRow("12.8788 in float") << "12.8788" << 129;
        QTest::newRow("below the 0 line") << "-3.33333" << 150;
        QTest::newRow("not a number") << "abc" << 146;
        QTest::newRow("empty") << "" << 146;
        QTest::newRow("nan") << "nan" << 146;
        QTest::newRow("huge") << "1e30" << -1000;
        QTest::newRow("huge negative") << "-1e30" << 1000;
        QTest::newRow("infinity") << "inf" << -1000;
    }
    void pointY() {
        QFETCH(QString, value);
        QFETCH(int, y);
        QCOMPARE(ChartPointY(value), y);
    }

    // What the page's chart paints, and when.
    void painting() {
        FakeDriveBus bus;
        bus.addDrive().model("ZPK512").serial("P1").firmware("S9FM02.1");
        HealthWiring w;
        w.listDrives();
        w.openPage();
        PainterWidget *chart = w.health->HistoryChart;
        HealthWiring::Write(w.health->HealthCsvPath,
                            History({"2021-03-25 100", "2021-03-26 50", "2021-03-27 0"}));

        // Recording off: the grid and its three texts only.
        QImage image = chart->grab().toImage();
        QCOMPARE(BlueIn(image, image.rect()), 0);
        QVERIFY(image.pixel(100, 14) != qRgb(255, 255, 255));
        QCOMPARE(image.pixel(100, 20), qRgb(255, 255, 255));
        QCOMPARE(chart->PointCount, 0);

        w.health->RecordingBox->setChecked(true);
        image = chart->grab().toImage();
        QCOMPARE(chart->PointCount, 3);
        const int xs[] = {122, 207, 292}, ys[] = {14, 80, 146};
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(IsBlue(image, xs[i] + 10, ys[i] + 5), qPrintable(QString::number(i)));
            QVERIFY(BlueIn(image, QRect(xs[i], 160, 30, 11)) > 0);  // its label at baseline 170
        }
        QVERIFY(IsBlue(image, (122 + 207) / 2 + 5, (14 + 80) / 2 + 4));  // the joining line

        // Another drive without a history: an empty chart, not the last drive's points.
        w.health->HealthCsvPath = "./none.csv";
        image = chart->grab().toImage();
        QCOMPARE(chart->PointCount, 0);
        QCOMPARE(BlueIn(image, image.rect()), 0);
    }

    void periodChangeRepaintsOnlyWhileRecording() {
        HealthWiring w;
        w.healthContainer->show();
        w.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window));
        PaintCounter counter;
        w.health->HistoryChart->installEventFilter(&counter);

        w.health->DisplayByCombo->setCurrentIndex(1);
        QCOMPARE(counter.paints, 0);
        w.health->RecordingBox->setChecked(true);
        QCoreApplication::processEvents();
        counter.paints = 0;
        w.health->DisplayByCombo->setCurrentIndex(2);
        QCOMPARE(counter.paints, 1);
    }
};

QTEST_MAIN(TestHealthChart)
#include "test_healthchart.moc"
