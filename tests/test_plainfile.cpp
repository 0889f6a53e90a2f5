// The per-drive file helpers: regular files only, whole rows, whole replacements.
#include <QtTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "healthrules.h"
#include "plainfile.h"

class TestPlainFile : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString path(const char *name) const { return dir_.filePath(name); }

    static QByteArray contents(const QString &p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static void put(const QString &p, const QByteArray &bytes) {
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

private slots:
    void init() { QVERIFY(dir_.isValid()); }

    void appendCreatesWithHeaderOnce() {
        const QString p = path("h.csv");
        QVERIFY(AppendHistoryRow(p, "2024,03,05,14:07,100,0\n"));
        QVERIFY(AppendHistoryRow(p, "2024,03,05,14:08,99.9,3\n"));
        QCOMPARE(contents(p), QByteArray("Year,Month,Day,Time,Health,Erase\n"
                                         "2024,03,05,14:07,100,0\n2024,03,05,14:08,99.9,3\n"));
    }

    void appendNeverTruncatesAndMendsATornRow() {
        const QString p = path("torn.csv");
        put(p, "Year,Month,Day,Time,Health,Erase\n2024,03,05,14:07,10");
        QVERIFY(AppendHistoryRow(p, "2024,03,05,14:08,99.9,3\n"));
        QCOMPARE(contents(p), QByteArray("Year,Month,Day,Time,Health,Erase\n2024,03,05,14:07,10\n"
                                         "2024,03,05,14:08,99.9,3\n"));
    }

    void linksAndSpecialFilesAreRefused() {
        const QString target = path("victim");
        put(target, "keep");
        const QString link = path("link.csv");
        QVERIFY(QFile::link(target, link));
        QVERIFY(!AppendHistoryRow(link, "row\n"));
        QByteArray read;
        QVERIFY(!ReadPlainFile(link, &read));
        QVERIFY(!PlainFileExists(link));
        QCOMPARE(contents(target), QByteArray("keep"));

        // A FIFO with no writer: reading must neither block nor succeed.
        const QString fifo = path("fifo.ini");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(!ReadPlainFile(fifo, &read));
        QVERIFY(!AppendHistoryRow(fifo, "row\n"));
        QVERIFY(!ReadPlainFile(path("missing"), &read));
        QVERIFY(!ReadPlainFile(dir_.path(), &read));
    }

    void writeReplacesWholeAndNeverThroughALink() {
        const QString p = path("t.ini");
        QVERIFY(WritePlainFile(p, "first, a longer content\n"));
        QVERIFY(WritePlainFile(p, "second\n"));
        QByteArray read;
        QVERIFY(ReadPlainFile(p, &read));
        QCOMPARE(read, QByteArray("second\n"));

        const QString target = path("elsewhere");
        put(target, "keep");
        const QString link = path("l.ini");
        QVERIFY(QFile::link(target, link));
        QVERIFY(WritePlainFile(link, "new\n"));
        QCOMPARE(contents(target), QByteArray("keep"));
        QVERIFY(PlainFileExists(link));  // the link itself was replaced
        QCOMPARE(contents(link), QByteArray("new\n"));

        // No temporary file is left behind.
        QCOMPARE(QDir(dir_.path()).entryList(QDir::Hidden | QDir::Files).filter(".kestrelwatch").size(), 0);
    }

    void failedWriteKeepsTheOldFile() {
        // A file-size limit makes the write fail the way a full disk does, root or not.
        const QString p = path("full.ini");
        put(p, "old\n");
        struct rlimit saved;
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit tiny = saved;
        tiny.rlim_cur = 4;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
        const bool written = WritePlainFile(p, "a new content longer than four bytes\n");
        const bool appended = AppendHistoryRow(path("full.csv"), "2024,03,05,14:07,100,0\n");
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ::signal(SIGXFSZ, oldHandler);
        QVERIFY(!written);
        QVERIFY(!appended);
        QCOMPARE(contents(p), QByteArray("old\n"));
        QCOMPARE(QDir(dir_.path()).entryList(QDir::Hidden | QDir::Files).filter(".kestrelwatch").size(), 0);
    }

    void emptyPathIsNoFile() {
        QVERIFY(!AppendHistoryRow(QString(), "row\n"));
        QVERIFY(!WritePlainFile(QString(), "x"));
        QVERIFY(!PlainFileExists(QString()));
    }

    void twoWritersNeverInterleave() {
        const QString p = path("two.csv");
        constexpr int kRows = 10000;
        auto writer = [&](char tag) {
            for (int i = 0; i < kRows; ++i)
                AppendHistoryRow(p, QByteArray("2024,03,05,14:07,") + tag + "," + QByteArray::number(i) + "\n");
        };
        std::thread a(writer, 'a'), b(writer, 'b');
        a.join();
        b.join();
        const QList<QByteArray> lines = contents(p).split('\n');
        QCOMPARE(lines.size(), 2 * kRows + 2);  // header, rows, empty tail
        QCOMPARE(lines.first(), QByteArray("Year,Month,Day,Time,Health,Erase"));
        QCOMPARE(lines.last(), QByteArray());
        int next[2] = {0, 0};
        for (int i = 1; i <= 2 * kRows; ++i) {
            const QList<QByteArray> f = lines[i].split(',');
            QCOMPARE(f.size(), 6);
            const int w = f[4] == "a" ? 0 : 1;
            QCOMPARE(f[5].toInt(), next[w]++);
        }
    }
};

QTEST_APPLESS_MAIN(TestPlainFile)
#include "test_plainfile.moc"
