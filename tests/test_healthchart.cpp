// The history chart: folding rows into points, their positions, and what is painted.
#include <QComboBox>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QVector>
#include <QtTest>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "chartfold.h"
#include "childprocess.h"
#include "fakedrive.h"
#include "healthwiring.h"
#include "historyfold.h"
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

struct stat StatOf(const QString &path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Whether the file has a hole before its end: a file system that keeps none cannot show
// that holes are passed over.
bool HasHole(const QString &path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const off_t hole = fd < 0 ? -1 : ::lseek(fd, 0, SEEK_HOLE);
    if (fd >= 0) ::close(fd);
    return hole >= 0 && hole < StatOf(path).st_size;
}

// Bytes that this thread has passed through read() so far; -1 where the kernel does not
// count them.
qint64 BytesRead() {
    QFile io("/proc/thread-self/io");
    if (!io.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar: ")) return line.mid(7).toLongLong();
    return -1;
}

// What happens to a history between two folds.
enum class Change {
    BytesOnly,
    RowAppended,
    NewTime,
    NanosecondOn,
    Replaced,
    RemovedThenPut,
    OtherName,
    OtherPeriod
};

struct SparsePiece {
    qint64 offset;
    QByteArray bytes;
};

// A new file of the pieces at their offsets, zeros between and up to size, which the file
// system keeps as holes where they fill its blocks; content: the same bytes.
bool WriteSparse(const QString &path, const QVector<SparsePiece> &pieces, qint64 size,
                 QByteArray *content) {
    for (const SparsePiece &p : pieces) size = qMax(size, p.offset + p.bytes.size());
    *content = QByteArray(int(size), '\0');
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = fd >= 0 && ::ftruncate(fd, size) == 0;
    for (const SparsePiece &p : pieces) {
        content->replace(int(p.offset), p.bytes.size(), p.bytes);
        ok = ok &&
             ::pwrite(fd, p.bytes.constData(), size_t(p.bytes.size()), p.offset) == p.bytes.size();
    }
    return fd >= 0 && ::close(fd) == 0 && ok;
}

// Writes bytes at offset into the file as it is, then sets its modification time to
// modified, as if the write had not moved it.
bool Overwrite(const QString &path, qint64 offset, const QByteArray &bytes,
               const timespec *modified) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::pwrite(fd, bytes.constData(), size_t(bytes.size()), offset) == bytes.size();
    const timespec times[2] = {{0, UTIME_OMIT}, *modified};
    ok = ::futimens(fd, times) == 0 && ok;
    return ::close(fd) == 0 && ok;
}

// The chart by days over the history at path, as the health page sets it up.
struct DayChart {
    explicit DayChart(const QString &path) {
        combo.addItem("Day");
        chart.DisplayByCombo = &combo;
        chart.HealthCsvPath = path;
    }
    QStringList points() {
        chart.ReadHealthData();
        return Slots(chart, ChartColumnsFor("Day"));
    }
    QComboBox combo;
    PainterWidget chart{nullptr};
};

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

    // Eight gigabytes, nearly all of it hole: the hole is passed over, not read, and the
    // rows around it are found, also where the file ends in the hole.
    void holesAreNotRead_data() {
        QTest::addColumn<bool>("rowAfter");
        QTest::addColumn<QStringList>("points");
        QTest::newRow("a row after the hole") << true << QStringList({"03/25=90", "03/26=80"});
        QTest::newRow("the hole to the end") << false << QStringList({"03/25=90"});
    }
    void holesAreNotRead() {
        QFETCH(bool, rowAfter);
        QFETCH(QStringList, points);
        QTemporaryDir dir;
        const QString path = dir.filePath("sparse_Health.csv");
        HealthWiring::Write(path, History({"2021-03-25 90"}));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(qint64(8) << 30));
        QVERIFY(file.seek(file.size()));
        if (rowAfter) file.write("\n2021,03,26,12:00,80,0\n");
        file.close();
        if (!HasHole(path)) QSKIP("this file system keeps no holes");

        QComboBox combo;
        combo.addItem("Day");
        PainterWidget chart(nullptr);
        chart.DisplayByCombo = &combo;
        chart.HealthCsvPath = path;
        const qint64 before = BytesRead();
        if (before < 0) QSKIP("no read accounting in /proc");
        chart.ReadHealthData();
        const qint64 read = BytesRead() - before;
        QCOMPARE(Slots(chart, ChartColumnsFor("Day")), points);
        QVERIFY2(read < (1 << 20), qPrintable(QString("%1 bytes read").arg(read)));
    }

    // A repaint of a history that has not changed folds nothing again: bytes changed in
    // place under the same size and modification time are not seen until the time moves.
    void unchangedHistoryIsNotFoldedAgain() {
        QTemporaryDir dir;
        const QString path = dir.filePath("kept_Health.csv");
        const QByteArray history = History(Days(1, 3));
        HealthWiring::Write(path, history);
        DayChart chart(path);
        const QStringList first{"03/01=99", "03/02=98", "03/03=97"};
        QCOMPARE(chart.points(), first);

        const timespec modified = StatOf(path).st_mtim;
        QVERIFY(Overwrite(path, history.lastIndexOf("97"), "11", &modified));
        QCOMPARE(chart.points(), first);

        const timespec later{modified.tv_sec + 1, modified.tv_nsec};
        QVERIFY(Overwrite(path, 0, QByteArray(), &later));
        QCOMPARE(chart.points(), QStringList({"03/01=99", "03/02=98", "03/03=11"}));
    }

    // What the kept fold is keyed by: a change of any part folds again; bytes changed
    // under the same file, size and time are not seen, since the file is not read.
    void foldKeptWhileFileAndPeriodUnchanged_data() {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("refolds");
        QTest::newRow("bytes changed, size and time kept") << int(Change::BytesOnly) << false;
        QTest::newRow("a row appended, time kept") << int(Change::RowAppended) << true;
        QTest::newRow("rewritten under a new time") << int(Change::NewTime) << true;
        QTest::newRow("time a nanosecond on") << int(Change::NanosecondOn) << true;
        QTest::newRow("replaced by a file of the same size and time")
            << int(Change::Replaced) << true;
        QTest::newRow("removed, then another put there") << int(Change::RemovedThenPut) << true;
        QTest::newRow("the same file by another name") << int(Change::OtherName) << true;
        QTest::newRow("another period") << int(Change::OtherPeriod) << true;
    }
    void foldKeptWhileFileAndPeriodUnchanged() {
        QFETCH(int, change);
        QFETCH(bool, refolds);
        QTemporaryDir dir;
        const QString path = dir.filePath("kept_Health.csv");
        const QByteArray before = History(Days(1, 3));
        QByteArray after = History({"2021-03-01 99", "2021-03-02 98", "2021-03-03 11"});
        QCOMPARE(after.size(), before.size());
        HealthWiring::Write(path, before);
        const ChartColumns day = ChartColumnsFor("Day");
        ChartFoldCache cache;
        QCOMPARE(Slots(cache.fold(path, day), day), Slots(FoldHistory(before, day), day));

        const struct stat was = StatOf(path);
        QString foldPath = path;
        ChartColumns columns = day;
        switch (Change(change)) {
        case Change::BytesOnly:
            QVERIFY(Overwrite(path, 0, after, &was.st_mtim));
            break;
        case Change::RowAppended:  // in the clock tick of the write before: the time stays
            after = before + "2021,03,04,12:00,96,0\n";
            QVERIFY(Overwrite(path, before.size(), after.mid(before.size()), &was.st_mtim));
            break;
        case Change::NewTime: {
            const timespec later{was.st_mtim.tv_sec + 1, was.st_mtim.tv_nsec};
            QVERIFY(Overwrite(path, 0, after, &later));
            break;
        }
        case Change::NanosecondOn: {
            const timespec times[] = {{was.st_mtim.tv_sec, 1}, {was.st_mtim.tv_sec, 2}};
            QVERIFY(Overwrite(path, 0, before, &times[0]));
            QVERIFY(cache.fold(path, day).PointCount == 3);
            QVERIFY(Overwrite(path, 0, after, &times[1]));
            if (StatOf(path).st_mtim.tv_nsec != 2) QSKIP("times are kept coarser here");
            break;
        }
        case Change::Replaced: {
            const QString other = dir.filePath("other_Health.csv");
            HealthWiring::Write(other, after);
            QVERIFY(Overwrite(other, 0, QByteArray(), &was.st_mtim));
            QVERIFY(QFile::rename(path, dir.filePath("old_Health.csv")));  // not reused
            QVERIFY(QFile::rename(other, path));
            QVERIFY(StatOf(path).st_ino != was.st_ino);
            break;
        }
        case Change::RemovedThenPut:
            QVERIFY(QFile::remove(path));
            QCOMPARE(cache.fold(path, day).PointCount, 0);
            HealthWiring::Write(path, after);
            QVERIFY(Overwrite(path, 0, QByteArray(), &was.st_mtim));
            break;
        case Change::OtherName:  // a file with two names is not trusted: nothing is shown
            foldPath = dir.filePath("link_Health.csv");
            QCOMPARE(::link(QFile::encodeName(path).constData(),
                            QFile::encodeName(foldPath).constData()),
                     0);
            QVERIFY(Overwrite(path, 0, after, &was.st_mtim));
            QCOMPARE(cache.fold(foldPath, columns).PointCount, 0);
            QCOMPARE(cache.fold(path, columns).PointCount, 0);
            return;
        case Change::OtherPeriod:
            after = before;
            columns = ChartColumnsFor("Month");
            break;
        }
        QCOMPARE(Slots(cache.fold(foldPath, columns), columns),
                 Slots(FoldHistory(refolds ? after : before, columns), columns));
    }

    // The history renamed away and a symbolic link put at its name: through the link the
    // name gives the kept fold's inode, size and time, yet it holds no history of its own,
    // so the chart shows nothing.
    void linkAtTheHistorysNameShowsNothing() {
        QTemporaryDir dir;
        const QString path = dir.filePath("kept_Health.csv");
        HealthWiring::Write(path, History(Days(1, 3)));
        DayChart chart(path);
        QCOMPARE(chart.points().size(), 3);

        const struct stat was = StatOf(path);
        const QString away = dir.filePath("away.csv");
        QVERIFY(QFile::rename(path, away));
        QVERIFY(QFile::link(away, path));
        struct stat through;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &through), 0);
        QVERIFY(through.st_ino == was.st_ino && through.st_size == was.st_size &&
                through.st_mtim.tv_sec == was.st_mtim.tv_sec &&
                through.st_mtim.tv_nsec == was.st_mtim.tv_nsec);
        QCOMPARE(chart.points(), QStringList());
    }

    // The recorder appends while the chart folds, from another process: after each burst
    // of rows, however the folds during it fell, the next fold shows the burst's last row.
    void rowsAppendedWhileFoldingAreNotMissed() {
        QTemporaryDir dir;
        const QString path = dir.filePath("busy_Health.csv");
        HealthWiring::Write(path, History({}));
        int done[2], resume[2];
        QVERIFY(::pipe(done) == 0 && ::pipe(resume) == 0);
        constexpr int kBursts = 1500, kRowsPerBurst = 4;
        const pid_t writer = ::fork();
        if (writer == 0) {
            ::close(done[0]);
            ::close(resume[1]);
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND);
            char row[64];
            for (int i = 0; fd >= 0 && i < kBursts * kRowsPerBurst; ++i) {
                const int n = std::snprintf(row, sizeof row, "2021,%02d,%02d,12:00,%d,0\n",
                                            1 + i / 28 % 12, 1 + i % 28, i % 100);
                if (::write(fd, row, size_t(n)) != n) ::_exit(1);
                char go = 0;
                if (i % kRowsPerBurst == kRowsPerBurst - 1 &&
                    (::write(done[1], "x", 1) != 1 || ::read(resume[0], &go, 1) != 1))
                    ::_exit(1);
            }
            ::_exit(fd >= 0 ? 0 : 1);
        }
        ::close(done[1]);
        ::close(resume[0]);
        // A failed check returns at once: the writer, blocked on the pipe, ends with it.
        const auto stop = qScopeGuard([&] {
            ::close(done[0]);
            ::close(resume[1]);
            if (writer > 0) ::waitpid(writer, nullptr, 0);
        });
        QVERIFY(writer > 0);
        QCOMPARE(::fcntl(done[0], F_SETFL, O_NONBLOCK), 0);
        const ChartColumns day = ChartColumnsFor("Day");
        ChartFoldCache cache;
        for (int burst = 0; burst < kBursts;) {
            char signal = 0;
            if (::read(done[0], &signal, 1) != 1) {
                cache.fold(path, day);  // while the rows go in
                continue;
            }
            QCOMPARE(Slots(cache.fold(path, day), day),
                     Slots(FoldHistory(HealthWiring::Read(path), day), day));
            QCOMPARE(::write(resume[1], "x", 1), ssize_t(1));
            ++burst;
        }
        int status = 0;
        QCOMPARE(::waitpid(writer, &status, 0), writer);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    // Sparse histories against the same bytes folded from memory: holes at line starts,
    // in the middle of a line, after a row's fifth comma, within and past the line limit,
    // at the file's start and end, and in a line already past the limit.
    void sparseHistoriesFoldAsTheirBytes() {
        const qint64 limit = kHistoryLineLimit, block = 4096;
        const QByteArray head = History({"2021-03-01 99"});
        const QByteArray tail = "2021,03,02,12:00,98,0\n2021,03,03,12:00,97,0\n";
        const QByteArray row4 = "2021,03,04,12:00,";
        struct Case {
            const char *name;
            QVector<SparsePiece> pieces;
            qint64 size;  // 0: to the last piece's end
        };
        const Case cases[] = {
            {"line start, within the limit", {{0, head}, {3 * block, tail}}, 0},
            {"line start, past the limit", {{0, head}, {limit + 2 * block, tail}}, 0},
            {"line start, past the limit, ended", {{0, head}, {2 * limit, "\n" + tail}}, 0},
            {"mid-line, within the limit",
             {{0, head + "2021,03,04,12:"}, {2 * block, "00,96,0\n" + tail}},
             0},
            {"mid-line, past the limit",
             {{0, head + "2021,03,04,12:"}, {3 * limit, "00,96,0\n" + tail}},
             0},
            {"after the fifth comma", {{0, head + row4 + "96,"}, {2 * limit, "0\n" + tail}}, 0},
            {"in the health field", {{0, head + row4 + "9"}, {2 * limit, "6,0\n" + tail}}, 0},
            {"a line of the limit", {{0, head + row4}, {head.size() + limit, "\n" + tail}}, 0},
            {"a line a byte past it",
             {{0, head + row4}, {head.size() + limit + 1, "\n" + tail}},
             0},
            {"the file's start", {{2 * limit, "\n" + tail}}, 0},
            {"the file's end, after the fifth comma", {{0, head + row4 + "96,"}}, 2 * limit},
            {"the file's end, within the limit", {{0, head + row4 + "96"}}, 3 * block},
            {"a line already past the limit",
             {{0, head + row4 + "96," + QByteArray(limit + 100, 'x')}, {4 * limit, "\n" + tail}},
             0},
            // The file's first line, 65,535 bytes, runs on in zeros to byte 73,728: the
            // hole starts at the limit itself. As first found by hand.
            {"a line a byte short of the limit, a hole, a row",
             {{0, row4 + QByteArray(int(limit) - 1 - row4.size(), 'x')}, {73728, tail}},
             0},
            {"a line a byte short of the limit, a hole, a line feed",
             {{0, row4 + QByteArray(int(limit) - 1 - row4.size(), 'x')}, {73728, "\n" + tail}},
             0},
            {"one after another",
             {{0, head}, {2 * limit, "\n2021,03,05,12:00,95,0\n"}, {4 * limit, "\n" + tail}},
             6 * limit},
        };
        QTemporaryDir dir;
        for (const Case &c : cases) {
            const QString path = dir.filePath(QString("%1_Health.csv").arg(c.name));
            QByteArray content;
            QVERIFY2(WriteSparse(path, c.pieces, c.size, &content), c.name);
            QVERIFY2(HasHole(path), c.name);
            for (const char *mode : {"Day", "Month", "Year"}) {
                const ChartColumns columns = ChartColumnsFor(mode);
                const QStringList bytes = Slots(FoldHistory(content, columns), columns);
                QVERIFY2(Slots(ChartFoldCache().fold(path, columns), columns) == bytes,
                         qPrintable(QString("%1, %2").arg(c.name, mode)));
                QVERIFY2(
                    Slots(FoldHistory(content, columns, kHistoryPieceSize, 4096), columns) == bytes,
                    qPrintable(QString("%1, %2, in memory").arg(c.name, mode)));
            }
        }
    }

    // Runs of zeros of any length taken as holes of any block size, in pieces of any
    // size: passing the holes over gives the window of reading them.
    void holesFoldAsTheirZeros() {
        QRandomGenerator random(20240306);
        const int smallPieces[] = {1, 2, 3, 7, 8, 9, 64};
        const int largePieces[] = {997, 4096, kHistoryPieceSize};
        for (int round = 0; round < 400; ++round) {
            const bool large = round % 4 == 0;
            const int longestRun = large ? 3 * kHistoryLineLimit : 40;
            QByteArray history;
            for (int part = random.bounded(12); part > 0; --part) {
                const QByteArray row = QString("2021,%1,%2,12:00,%3,0\n")
                                           .arg(1 + random.bounded(2))
                                           .arg(1 + random.bounded(3))
                                           .arg(random.bounded(100))
                                           .toLatin1();
                const int kind = random.bounded(3);  // a row, a torn row, or zeros
                if (kind == 0) history += row;
                if (kind == 1) history += row.left(random.bounded(row.size()));
                if (kind == 2) history += QByteArray(random.bounded(longestRun), '\0');
            }
            const int piece = large ? largePieces[random.bounded(int(std::size(largePieces)))]
                                    : smallPieces[random.bounded(int(std::size(smallPieces)))];
            const int holeBlock = large ? (random.bounded(2) ? 4096 : 1) : 1 + random.bounded(8);
            for (const char *mode : {"Day", "Month", "Year"}) {
                const ChartColumns columns = ChartColumnsFor(mode);
                QCOMPARE(Slots(FoldHistory(history, columns, piece, holeBlock), columns),
                         Slots(FoldHistory(history, columns, piece), columns));
            }
        }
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
