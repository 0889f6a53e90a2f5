// The per-drive file helpers: regular files only, whole rows, whole replacements, and
// no file too large to handle.
#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "healthrules.h"
#include "plainfile.h"

namespace {

const QByteArray kHeader = "Year,Month,Day,Time,Health,Erase\n";
const QByteArray kRow = "2024,03,05,14:07,100,0\n";
const QByteArray kNextRow = "2024,03,05,14:08,99.9,3\n";

// Writes past limit bytes fail while body runs, as on a full disk, root or not.
template <typename Body>
void WithFileSizeLimit(rlim_t limit, Body body) {
    struct rlimit saved;
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = saved;
    tiny.rlim_cur = limit;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    body();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);
}

// body in a child process: the child's wait status.
template <typename Body>
int RunInChild(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = -1;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return status;
}

long PeakKiB() {
    struct rusage usage;
    return ::getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss : 0;
}

ino_t Inode(const QString &p) {
    struct stat st;
    return ::lstat(QFile::encodeName(p).constData(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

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
    // start, then a hole to size bytes.
    static void sparse(const QString &p, const QByteArray &start, qint64 size) {
        put(p, start);
        QCOMPARE(::truncate(QFile::encodeName(p).constData(), size), 0);
    }
    QStringList temporaries(const QString &in = QString()) const {
        return QDir(in.isEmpty() ? dir_.path() : in)
            .entryList(QDir::Hidden | QDir::AllEntries | QDir::System)
            .filter(".kestrelwatch-");
    }

private slots:
    void init() { QVERIFY(dir_.isValid()); }

    void appendCreatesWithHeaderOnce() {
        const QString p = path("h.csv");
        QVERIFY(AppendHistoryRow(p, kRow));
        QVERIFY(AppendHistoryRow(p, kNextRow));
        QCOMPARE(contents(p), kHeader + kRow + kNextRow);
    }

    // A run that made the file and could write nothing into it left it empty.
    void appendGivesAnEmptyFileItsHeader() {
        const QString p = path("empty.csv");
        put(p, "");
        QVERIFY(AppendHistoryRow(p, kRow));
        QCOMPARE(contents(p), kHeader + kRow);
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
        const QString p = path("full.ini");
        put(p, "old\n");
        bool written = true, appended = true;
        WithFileSizeLimit(4, [&] {
            written = WritePlainFile(p, "a new content longer than four bytes\n");
            appended = AppendHistoryRow(path("full.csv"), kRow);
        });
        QVERIFY(!written);
        QVERIFY(!appended);
        QCOMPARE(contents(p), QByteArray("old\n"));
        QVERIFY(temporaries().isEmpty());
        // A history it made and could not fill is taken back: no file without its header.
        QVERIFY(!QFile::exists(path("full.csv")));
    }

    // A write that the disk cuts short leaves no fragment: the file is cut back to what it
    // held, so the next row starts on a line of its own. A fragment that a crash left is
    // no fault of this write and still gets its line feed first.
    void failedAppendIsCutBack() {
        const QString p = path("cut.csv");
        put(p, kHeader + kRow);
        bool appended = true;
        WithFileSizeLimit(kHeader.size() + kRow.size() + 10, [&] { appended = AppendHistoryRow(p, kNextRow); });
        QVERIFY(!appended);
        QCOMPARE(contents(p), kHeader + kRow);
        QVERIFY(AppendHistoryRow(p, kNextRow));
        QCOMPARE(contents(p), kHeader + kRow + kNextRow);

        const QString torn = path("torn2.csv");
        const QByteArray crashed = kHeader + kRow + "2024,03,05,14:08,9";
        put(torn, crashed);
        WithFileSizeLimit(crashed.size() + 5, [&] { appended = AppendHistoryRow(torn, kNextRow); });
        QVERIFY(!appended);
        QCOMPARE(contents(torn), crashed);
        QVERIFY(AppendHistoryRow(torn, kNextRow));
        QCOMPARE(contents(torn), crashed + "\n" + kNextRow);
    }

    // Nothing but a regular file is ever opened: a FIFO (and, for root, a device node)
    // at a file's name sees no open at all.
    void specialFilesAreNeverOpened() {
        QStringList planted{path("fifo.csv")};
        QCOMPARE(::mkfifo(QFile::encodeName(planted[0]).constData(), 0666), 0);
        if (::mknod(QFile::encodeName(path("null.csv")).constData(), S_IFCHR | 0666,
                    makedev(1, 3)) == 0)
            planted << path("null.csv");
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        for (const QString &p : planted) {
            QVERIFY(::inotify_add_watch(watch, QFile::encodeName(p).constData(), IN_OPEN) >= 0);
            QByteArray read;
            QVERIFY(!AppendHistoryRow(p, kRow));
            QVERIFY(!ReadPlainFile(p, &read));
            QVERIFY(!PlainFileReader(p).isOpen());
            QVERIFY(!CopyPlainFile(p, path("copy.csv")));
        }
        char events[4096];
        const ssize_t seen = ::read(watch, events, sizeof events);
        ::close(watch);
        QCOMPARE(seen, ssize_t(-1));  // no event: nothing was opened
    }

    // Settings files larger than any the pages write are refused by their size alone.
    void largeFilesAreRefusedUnread() {
        const QString atLimit = path("limit.ini"), past = path("past.ini"), huge = path("huge.ini");
        sparse(atLimit, "1\n", kMaxSettingsFileSize);
        sparse(past, "1\n", kMaxSettingsFileSize + 1);
        sparse(huge, "1\n", qint64(2) << 30);
        QByteArray read;
        QVERIFY(ReadPlainFile(atLimit, &read));
        QCOMPARE(read.size(), int(kMaxSettingsFileSize));
        read = QByteArray();
        const long before = PeakKiB();
        QVERIFY(!ReadPlainFile(past, &read));
        QVERIFY(read.isEmpty());
        QVERIFY(!ReadPlainFile(huge, &read));
        QVERIFY(read.isEmpty());
        QVERIFY(PeakKiB() - before < 64 * 1024);
    }

    // The copy goes piece by piece, byte for byte, and never onto the file it reads.
    void copyIsWholeAndNeverOntoItself() {
        QByteArray big;
        for (int i = 0; i < 300000; ++i) big += char(i * 7 % 251);
        const QString from = path("from.csv"), to = path("to.csv");
        put(from, big);
        QVERIFY(CopyPlainFile(from, to));
        QCOMPARE(contents(to), big);

        const QString hard = path("hard.csv"), soft = path("soft.csv");
        QCOMPARE(::link(QFile::encodeName(from).constData(), QFile::encodeName(hard).constData()), 0);
        QVERIFY(QFile::link(from, soft));
        const ino_t inode = Inode(from);
        QVERIFY(!CopyPlainFile(from, from));
        QVERIFY(!CopyPlainFile(from, hard));
        QVERIFY(!CopyPlainFile(from, soft));
        QCOMPARE(Inode(from), inode);
        QCOMPARE(contents(from), big);
        QVERIFY(QFileInfo(soft).isSymLink());

        put(to, "earlier");
        QVERIFY(!CopyPlainFile(path("missing"), to));
        QVERIFY(!CopyPlainFile(soft, to));
        QCOMPARE(contents(to), QByteArray("earlier"));
    }

    // A run killed while it wrote its temporary left it behind; the next replace removes
    // it, and only it: names a live writer holds, links, directories, files of other
    // users or with other links, and other names stay.
    void temporariesOfAKilledRunAreRemoved() {
        const QString stale = path("stale");
        QVERIFY(QDir().mkpath(stale));
        const QString p = stale + "/s.ini";
        put(p, "old\n");
        const int status = RunInChild([&p] {
            ::prctl(PR_SET_DUMPABLE, 0);
            ::signal(SIGXFSZ, SIG_DFL);  // killed by the write past the limit
            struct rlimit tiny = {4, 4};
            ::setrlimit(RLIMIT_FSIZE, &tiny);
            WritePlainFile(p, QByteArray(100, 'x'));
            return 0;
        });
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
        const QStringList left = temporaries(stale);
        QCOMPARE(left.size(), 1);

        const QString live = stale + "/.kestrelwatch-Live00";
        put(live, "");
        QFile liveFile(live);
        QVERIFY(liveFile.open(QIODevice::ReadOnly));
        QCOMPARE(::flock(liveFile.handle(), LOCK_EX), 0);
        QVERIFY(QFile::link(p, stale + "/.kestrelwatch-Link00"));
        QVERIFY(QDir(stale).mkdir(".kestrelwatch-Dir000"));
        put(stale + "/.kestrelwatch-Two000", "");
        QCOMPARE(::link(QFile::encodeName(stale + "/.kestrelwatch-Two000").constData(),
                        QFile::encodeName(stale + "/second name").constData()),
                 0);
        put(stale + "/.kestrelwatch-Longer0", "");
        put(stale + "/.kestrelwatch-Short", "");
        if (::geteuid() == 0) {
            put(stale + "/.kestrelwatch-Other0", "");
            QCOMPARE(::chown(QFile::encodeName(stale + "/.kestrelwatch-Other0").constData(), 65534, 65534), 0);
        }
        QStringList kept = temporaries(stale);
        kept.removeOne(left.first());

        QVERIFY(WritePlainFile(p, "new\n"));
        QCOMPARE(contents(p), QByteArray("new\n"));
        QCOMPARE(temporaries(stale), kept);
    }

    // Where the directory takes no new file, the file itself is rewritten in place: not
    // through a link, not created, and put back when the rewrite fails. Root passes any
    // directory's mode, so the child that tries gives its rights up first.
    void directoryRefusingNewFilesRewritesInPlace() {
        const QString locked = path("locked");
        QVERIFY(QDir().mkpath(locked));
        const QString p = locked + "/t.ini", link = locked + "/l.ini";
        const QString victim = path("victim"), source = path("source");
        put(p, "old content\n");
        put(victim, "keep");
        put(source, "copied\n");
        QVERIFY(QFile::link(victim, link));
        for (const QString &f : {p, victim, source})
            QCOMPARE(::chmod(QFile::encodeName(f).constData(), 0666), 0);
        QCOMPARE(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
        const int status = RunInChild([&]() -> int {
            if (::geteuid() == 0 &&
                (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                 ::setresuid(65534, 65534, 65534) != 0))
                return 77;
            QByteArray probe = QFile::encodeName(locked + "/probeXXXXXX");
            const int made = ::mkstemp(probe.data());
            if (made >= 0 || ::access(QFile::encodeName(p).constData(), R_OK | W_OK) != 0)
                return 77;  // the directory does not refuse, or the file is out of reach
            if (!WritePlainFile(p, "new\n")) return 1;
            if (WritePlainFile(link, "new\n")) return 2;
            if (WritePlainFile(locked + "/none.ini", "new\n")) return 3;
            if (!CopyPlainFile(source, p)) return 4;
            ::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit;
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 10;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            if (WritePlainFile(p, "a content longer than ten bytes\n")) return 5;
            return 0;
        });
        QCOMPARE(::chmod(QFile::encodeName(locked).constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(dir_.path()).constData(), 0700), 0);
        QVERIFY(WIFEXITED(status));
        if (WEXITSTATUS(status) == 77) QSKIP("no way to make a directory refuse new files here");
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(contents(p), QByteArray("copied\n"));  // the failed rewrite put it back
        QCOMPARE(contents(victim), QByteArray("keep"));
        QVERIFY(!QFile::exists(locked + "/none.ini"));
        QVERIFY(temporaries(locked).isEmpty());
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
