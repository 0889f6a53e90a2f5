// The per-drive file helpers: our own regular files only, whole rows, whole
// replacements, exports only over regular files, and no file too large to handle.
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

#include "capture.h"
#include "childprocess.h"
#include "filefailure.h"
#include "plainfile.h"
#include "sysio.h"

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

// Children that run body(copy) for copy 0 to count - 1 all at once: their wait statuses.
template <typename Body>
QList<int> RunInChildren(int count, Body body) {
    QList<pid_t> pids;
    for (int copy = 0; copy < count; ++copy) {
        const pid_t pid = ::fork();
        if (pid == 0) ::_exit(body(copy));
        pids << pid;
    }
    QList<int> statuses;
    for (const pid_t pid : pids) {
        int status = -1;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid) status = -1;
        statuses << status;
    }
    return statuses;
}

bool ExitedWith(int status, int code) {
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

QString StatusText(int copy, int status) {
    return WIFEXITED(status) ? QString("copy %1 failed %2 times").arg(copy).arg(WEXITSTATUS(status))
                             : QString("copy %1 ended with wait status %2").arg(copy).arg(status);
}

// A child process that runs step(round) at each round the test gives it and answers
// whether it succeeded; it ends when the test closes its pipe.
class Copy {
public:
    template <typename Step>
    explicit Copy(Step step) {
        int go[2], done[2];
        if (::pipe2(go, O_CLOEXEC) != 0 || ::pipe2(done, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(go[1]);
            ::close(done[0]);
            int round;
            while (::read(go[0], &round, sizeof round) == sizeof round) {
                const char answer = step(round) ? '1' : '0';
                if (::write(done[1], &answer, 1) != 1) break;
            }
            ::_exit(0);
        }
        ::close(go[0]);
        ::close(done[1]);
        go_ = go[1];
        done_ = done[0];
    }
    ~Copy() {
        if (go_ >= 0) ::close(go_);
        if (done_ >= 0) ::close(done_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    Copy(const Copy &) = delete;
    Copy &operator=(const Copy &) = delete;

    void start(int round) const {
        QCOMPARE(::write(go_, &round, sizeof round), ssize_t(sizeof round));
    }
    // The answer to the round started last: '1', '0', or 0 when the child is gone.
    char answer() const {
        char answer = 0;
        return ::read(done_, &answer, 1) == 1 ? answer : char(0);
    }

private:
    pid_t pid_ = -1;
    int go_ = -1, done_ = -1;
};

// Root gives its rights up, as another user would have none of them; false when it cannot.
bool BecomeNobody() {
    return ::geteuid() != 0 ||
           (::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
            ::setresuid(65534, 65534, 65534) == 0);
}

// The growth of the peak memory while body runs, in a child of its own: the peak of
// this process only ever rises, so an earlier test's would hide it. -1 on a failure.
template <typename Body>
long PeakGrowthKiB(Body body) {
    int result[2];
    if (::pipe(result) != 0) return -1;
    const int status = RunInChild([&]() -> int {
        const long before = PeakKiB();
        if (!body()) return 1;
        const long growth = PeakKiB() - before;
        return ::write(result[1], &growth, sizeof growth) == sizeof growth ? 0 : 1;
    });
    ::close(result[1]);
    long growth = -1;
    if (!ExitedWith(status, 0) || ::read(result[0], &growth, sizeof growth) != sizeof growth)
        growth = -1;
    ::close(result[0]);
    return growth;
}

struct stat Stat(const QString &p) {
    struct stat st = {};
    ::lstat(QFile::encodeName(p).constData(), &st);
    return st;
}

}  // namespace

class TestPlainFile : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QTemporaryDir locks_;  // the program's lock directory goes in here
    QByteArray lockDirectory_;
    QString path(const char *name) const { return dir_.filePath(name); }
    QString lockFile() const { return QString::fromLocal8Bit(lockDirectory_) + "/files.lock"; }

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
    void initTestCase() {
        QVERIFY(locks_.isValid());
        lockDirectory_ = QFile::encodeName(locks_.filePath("kestrelwatch"));
        drive_io::SetLockDirectoryPath(lockDirectory_.constData());
    }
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
        QVERIFY(!IsOwnRegularFile(link));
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
        QVERIFY(IsOwnRegularFile(link));  // the link itself was replaced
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
        const long growth = PeakGrowthKiB([&] {
            QByteArray refused;
            return !ReadPlainFile(past, &refused) && refused.isEmpty() &&
                   !ReadPlainFile(huge, &refused) && refused.isEmpty();
        });
        QVERIFY(growth >= 0);
        QVERIFY2(growth < 64 * 1024, qPrintable(QString::number(growth) + " KiB"));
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
        const ino_t inode = Stat(from).st_ino;
        QVERIFY(!CopyPlainFile(from, from));
        QVERIFY(!CopyPlainFile(from, hard));
        QVERIFY(!CopyPlainFile(from, soft));
        QCOMPARE(Stat(from).st_ino, inode);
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
        // No other user could read it, nor open it to hold its lock.
        QCOMPARE(QString::number(Stat(stale + "/" + left.first()).st_mode & 07777, 8), QString("600"));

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
        // The operator's own files that merely share the prefix, such as an export.
        put(stale + "/.kestrelwatch-01.csv", kHeader + kRow);
        put(stale + "/.kestrelwatch-a_b-c.", "");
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
    // through a link, not created, and put back when the rewrite fails. What could not be
    // put back whole (a file with a second name, one that cannot be read, one larger than
    // a settings file) is not touched at all. Root passes any directory's mode, so the
    // child that tries gives its rights up first.
    void directoryRefusingNewFilesRewritesInPlace() {
        const QString locked = path("locked");
        QVERIFY(QDir().mkpath(locked));
        const QString p = locked + "/t.ini", link = locked + "/l.ini";
        const QString victim = path("victim"), source = path("source");
        const QString twoNames = locked + "/two.ini", secondName = locked + "/second.ini";
        const QString writeOnly = locked + "/w.ini", large = locked + "/Health.csv";
        put(p, "old content\n");
        put(victim, "keep");
        put(source, "copied\n");
        QVERIFY(QFile::link(victim, link));
        put(twoNames, "two names\n");
        QCOMPARE(::link(QFile::encodeName(twoNames).constData(),
                        QFile::encodeName(secondName).constData()),
                 0);
        put(writeOnly, "write-only\n");
        QByteArray largeContent;
        for (int i = 0; i < 3 * 1024 * 1024; ++i) largeContent += char(i * 13 % 251);
        put(large, largeContent);
        for (const QString &f : {p, victim, twoNames, large})
            QCOMPARE(::chmod(QFile::encodeName(f).constData(), 0666), 0);
        QCOMPARE(::chmod(QFile::encodeName(writeOnly).constData(), 0222), 0);
        const QList<struct stat> before{Stat(twoNames), Stat(writeOnly), Stat(large)};
        QCOMPARE(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
        const int status = RunInChild([&]() -> int {
            if (!BecomeNobody()) return 77;
            QByteArray probe = QFile::encodeName(locked + "/probeXXXXXX");
            const int made = ::mkstemp(probe.data());
            if (made >= 0 || ::access(QFile::encodeName(p).constData(), R_OK | W_OK) != 0)
                return 77;  // the directory does not refuse, or the file is out of reach
            if (!WritePlainFile(p, "new\n")) return 1;
            if (WritePlainFile(link, "new\n")) return 2;
            if (WritePlainFile(locked + "/none.ini", "new\n")) return 3;
            if (!CopyPlainFile(source, p)) return 4;
            if (WritePlainFile(twoNames, "new\n")) return 6;
            if (CopyPlainFile(source, large)) return 7;
            // A disk that fills up halfway.
            ::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit;
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 10;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const QByteArray longer = "a content longer than ten bytes\n";
            if (WritePlainFile(p, longer)) return 5;
            if (WritePlainFile(writeOnly, longer)) return 8;
            if (WritePlainFile(large, longer)) return 9;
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
        QCOMPARE(contents(twoNames), QByteArray("two names\n"));
        QCOMPARE(contents(writeOnly), QByteArray("write-only\n"));
        QVERIFY(contents(large) == largeContent);
        const QList<struct stat> after{Stat(twoNames), Stat(writeOnly), Stat(large)};
        for (int i = 0; i < before.size(); ++i) {
            QCOMPARE(after[i].st_ino, before[i].st_ino);
            QCOMPARE(after[i].st_nlink, before[i].st_nlink);
            QCOMPARE(after[i].st_size, before[i].st_size);
        }
        QCOMPARE(Stat(secondName).st_ino, before.first().st_ino);
    }

    // Four copies of the program append to one history and save into one directory, each
    // to a file of its own and to a shared one: every row and save that each was told is
    // stored is there, the history has its header once and no blank or torn line, and
    // every file holds a content that one of its writers stored.
    void copiesAppendingAndSavingLoseNothing() {
        constexpr int kCopies = 4, kRows = 600, kSaves = 300;
        const QString history = path("copies.csv"), shared = path("copies.ini");
        auto row = [](int copy, int i) {
            return "2024,03,05,14:07," + QByteArray::number(copy) + "," + QByteArray::number(i) +
                   "\n";
        };
        auto own = [this](int copy) { return path("copy" + QByteArray::number(copy) + ".ini"); };
        auto save = [](int copy, int i) {
            return "copy " + QByteArray::number(copy) + " save " + QByteArray::number(i) + "\n" +
                   QByteArray(i * 37 % 700, char('a' + copy));
        };
        const QList<int> statuses = RunInChildren(kCopies, [&](int copy) {
            int failed = 0;
            for (int i = 0; i < kRows; ++i) {
                failed += !AppendHistoryRow(history, row(copy, i));
                if (i % 2) continue;
                failed += !WritePlainFile(own(copy), save(copy, i / 2));
                failed += !WritePlainFile(shared, save(copy, i / 2));
            }
            return qMin(failed, 100);
        });
        for (int copy = 0; copy < kCopies; ++copy)
            QVERIFY2(ExitedWith(statuses[copy], 0), qPrintable(StatusText(copy, statuses[copy])));

        const QList<QByteArray> lines = contents(history).split('\n');
        QCOMPARE(lines.size(), kCopies * kRows + 2);  // header, rows, empty tail
        QCOMPARE(lines.first() + '\n', kHeader);
        QCOMPARE(lines.last(), QByteArray());
        QVector<int> next(kCopies, 0);
        for (int i = 1; i <= kCopies * kRows; ++i) {
            const QList<QByteArray> f = lines[i].split(',');
            QCOMPARE(f.size(), 6);
            const int copy = f[4].toInt();
            QVERIFY(copy >= 0 && copy < kCopies);
            QCOMPARE(lines[i] + '\n', row(copy, next[copy]++));
        }

        QList<QByteArray> lastSaves;
        for (int copy = 0; copy < kCopies; ++copy) {
            lastSaves << save(copy, kSaves - 1);
            QCOMPARE(contents(own(copy)), lastSaves.last());
        }
        QVERIFY(lastSaves.contains(contents(shared)));
        QVERIFY(temporaries().isEmpty());
    }

    // Two copies append to one history at the same moment, round after round, to a new
    // history or one with its header: the header goes in once and each row once, whole,
    // on a line of its own. When the first copy's disk is full (its writes cut short by a
    // file size limit), its cut-back and the removal of a history it made take nothing of
    // the other's row.
    void twoCopiesAppendAtOnce_data() {
        QTest::addColumn<bool>("full");
        QTest::addColumn<bool>("exists");
        QTest::newRow("new history") << false << false;
        QTest::newRow("full disk, new history") << true << false;
        QTest::newRow("full disk, history with its header") << true << true;
    }
    void twoCopiesAppendAtOnce() {
        QFETCH(bool, full);
        QFETCH(bool, exists);
        constexpr int kRounds = 400;
        // Past the header, short of the header and a row: every write of the copy with
        // the full disk is cut short or refused.
        constexpr rlim_t kLimit = 40;
        auto name = [this](int round) { return path("race" + QByteArray::number(round) + ".csv"); };
        const Copy first([&](int round) {
            if (full) {
                ::signal(SIGXFSZ, SIG_IGN);
                const struct rlimit limit = {kLimit, kLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            return AppendHistoryRow(name(round), kRow);
        });
        const Copy second([&](int round) { return AppendHistoryRow(name(round), kNextRow); });
        for (int round = 0; round < kRounds; ++round) {
            if (exists) put(name(round), kHeader);
            first.start(round);
            second.start(round);
            QCOMPARE(first.answer(), full ? '0' : '1');
            QCOMPARE(second.answer(), '1');
            const QByteArray content = contents(name(round));
            if (full)
                QCOMPARE(content, kHeader + kNextRow);
            else
                QVERIFY2(
                    content == kHeader + kRow + kNextRow || content == kHeader + kNextRow + kRow,
                    content.constData());
            QFile::remove(name(round));
        }
    }

    // Any user who can read the history can flock it, and may never let go: that delays
    // and stops no append and no save, as copies of the program take their own lock.
    void anotherUsersLockStopsNoAppend() {
        const QString p = path("held.csv"), ini = path("held.ini");
        put(p, kHeader + kRow);
        put(ini, "1\n");
        QCOMPARE(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
        {
            const Copy holder([&](int) {
                if (!BecomeNobody()) return false;
                const int history = ::open(QFile::encodeName(p).constData(), O_RDONLY);
                const int settings = ::open(QFile::encodeName(ini).constData(), O_RDONLY);
                return history >= 0 && settings >= 0 && ::flock(history, LOCK_SH) == 0 &&
                       ::flock(settings, LOCK_SH) == 0;
            });
            holder.start(0);
            QCOMPARE(holder.answer(), '1');
            QVERIFY(AppendHistoryRow(p, kNextRow));
            QVERIFY(WritePlainFile(ini, "0\n"));
        }
        QCOMPARE(::chmod(QFile::encodeName(dir_.path()).constData(), 0700), 0);
        QCOMPARE(contents(p), kHeader + kRow + kNextRow);
        QCOMPARE(contents(ini), QByteArray("0\n"));
    }

    // Another user who made the lock directory first, or made it open to others, cannot
    // take the lock from the program: there is no lock to take, and saves and appends
    // go on unlocked.
    void aLockDirectoryNotOursLeavesTheWorkUnlocked() {
        if (::geteuid() != 0) QSKIP("needs root to give the directory to another user");
        const QByteArray squatted = QFile::encodeName(locks_.filePath("squatted"));
        QCOMPARE(::mkdir(squatted.constData(), 0777), 0);
        QCOMPARE(::chown(squatted.constData(), 65534, 65534), 0);
        drive_io::SetLockDirectoryPath(squatted.constData());
        const QString p = path("unlocked.csv"), ini = path("unlocked.ini");
        const bool appended = AppendHistoryRow(p, kRow), saved = WritePlainFile(ini, "1\n");
        drive_io::SetLockDirectoryPath(lockDirectory_.constData());
        QVERIFY(appended);
        QVERIFY(saved);
        QCOMPARE(contents(p), kHeader + kRow);
        QCOMPARE(contents(ini), QByteArray("1\n"));
        QVERIFY(!QFile::exists(QString::fromLocal8Bit(squatted) + "/files.lock"));
    }

    // A copy that holds the program's lock and never lets go (hung, or stopped in a
    // debugger): an append and a save wait for it until their deadline, sleeping, then
    // fail with nothing written and say why.
    void aCopyHoldingTheLockForEverFailsTheWriteCheaply() {
        const QString p = path("stuck.csv"), ini = path("stuck.ini");
        put(p, kHeader + kRow);
        put(ini, "1\n");
        QVERIFY(AppendHistoryRow(path("first.csv"), kRow));  // the lock file is there now
        const Copy holder([&](int) {
            const int lock = ::open(QFile::encodeName(lockFile()).constData(), O_RDWR);
            const int history = ::open(QFile::encodeName(p).constData(), O_RDONLY);
            return lock >= 0 && history >= 0 && ::flock(lock, LOCK_EX) == 0 &&
                   ::flock(history, LOCK_EX) == 0;
        });
        holder.start(0);
        QCOMPARE(holder.answer(), '1');
        const int status = RunInChild([&]() -> int {
            struct rusage before, after;
            ::getrusage(RUSAGE_SELF, &before);
            const bool appended = AppendHistoryRow(p, kNextRow);
            const QString appendFailure = LastFileFailure();
            const bool saved = WritePlainFile(ini, "0\n");
            ::getrusage(RUSAGE_SELF, &after);
            const long cpuMs = (after.ru_utime.tv_sec - before.ru_utime.tv_sec +
                                after.ru_stime.tv_sec - before.ru_stime.tv_sec) * 1000 +
                               (after.ru_utime.tv_usec - before.ru_utime.tv_usec +
                                after.ru_stime.tv_usec - before.ru_stime.tv_usec) / 1000;
            if (appended || saved) return 1;
            if (appendFailure != "it is locked by another copy of the program" ||
                LastFileFailure() != appendFailure)
                return 2;
            // It sleeps between its tries: a spin would take the whole 6 s of processor
            // time, a try every 100 us some 60,000 wake-ups. Its own 1 ms and 4 ms pauses
            // make at most 3,000, however busy the machine (a busy one makes fewer).
            const long wakeUps = after.ru_nvcsw - before.ru_nvcsw;
            if (cpuMs >= 3000) return 3;
            return wakeUps <= 4000 ? 0 : 4;
        });
        QVERIFY2(ExitedWith(status, 0), qPrintable(QString::number(status)));
        QCOMPARE(contents(p), kHeader + kRow);
        QCOMPARE(contents(ini), QByteArray("1\n"));
        QVERIFY(temporaries().isEmpty());
    }

    // A file set-id and executable, of another user or our own, at a name that a save or
    // an export replaces. A save makes it the program's own file, readable at most, with
    // the read and write bits of one of our own files; an export keeps the owner, group
    // and read and write bits of whatever regular file it replaces. Neither is ever
    // set-id or executable.
    void replacementsTakeNoModeFromAPlant_data() {
        QTest::addColumn<bool>("planted");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("saved");
        QTest::addColumn<int>("exported");
        QTest::newRow("planted set-id executable") << true << 06755 << 0644 << 0644;
        QTest::newRow("planted open to all") << true << 01777 << 0644 << 0666;
        QTest::newRow("planted private") << true << 0600 << 0644 << 0600;
        QTest::newRow("own set-id executable") << false << 06755 << 0644 << 0644;
        QTest::newRow("own sticky, open to all") << false << 01777 << 0644 << 0666;
        QTest::newRow("own private") << false << 0600 << 0600 << 0600;
    }
    void replacementsTakeNoModeFromAPlant() {
        QFETCH(bool, planted);
        QFETCH(int, mode);
        QFETCH(int, saved);
        QFETCH(int, exported);
        if (planted && ::geteuid() != 0) QSKIP("only root can plant a file of another user");
        const QString source = path("source.csv");
        put(source, "#!/bin/sh\nid\n" + kHeader + kRow);
        for (const bool copy : {false, true}) {
            const QString target = path(copy ? "Health.csv" : "planted.ini");
            QFile::remove(target);
            put(target, "#!/bin/sh\nid\n");
            const QByteArray name = QFile::encodeName(target);
            // Owner first: a change of owner drops the set-id bits.
            if (planted) QCOMPARE(::chown(name.constData(), 65534, 65534), 0);
            QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);
            QVERIFY(copy ? CopyPlainFile(source, target) : WritePlainFile(target, "new\n"));
            const struct stat st = Stat(target);
            const uid_t owner = copy && planted ? 65534 : ::geteuid();
            const gid_t group = copy && planted ? 65534 : ::getegid();
            QCOMPARE(st.st_uid, owner);
            QCOMPARE(st.st_gid, group);
            QCOMPARE(QString::number(st.st_mode & 07777, 8),
                     QString::number(copy ? exported : saved, 8));
        }
    }

    // Copies of the program that can only rewrite in place (the directory takes no new
    // file) take turns: one that takes the file's lock as they do (a fifth copy here)
    // only ever sees a whole content that one of them stored, and so does the last.
    void copiesRewritingInPlaceTakeTurns() {
        constexpr int kCopies = 4, kSaves = 300;
        const QString locked = path("turns");
        QVERIFY(QDir().mkpath(locked));
        const QString p = locked + "/t.ini";
        put(p, "old\n");
        auto save = [](int copy, int i) {
            return "copy " + QByteArray::number(copy) + " save " + QByteArray::number(i) + "\n" +
                   QByteArray(i * 53 % 900, char('a' + copy));
        };
        QCOMPARE(::chmod(QFile::encodeName(p).constData(), 0666), 0);
        QCOMPARE(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
        QSet<QByteArray> stored{"old\n"};
        for (int copy = 0; copy < kCopies; ++copy)
            for (int i = 0; i < kSaves; ++i) stored << save(copy, i);
        const QList<int> statuses = RunInChildren(kCopies + 1, [&](int copy) {
            int failed = 0;
            if (copy == kCopies) {
                for (int i = 0; i < kSaves * kCopies; ++i) {
                    QFile file(p);
                    failed += !file.open(QIODevice::ReadOnly) ||
                              ::flock(file.handle(), LOCK_SH) != 0 ||
                              !stored.contains(file.readAll());
                }
                return qMin(failed, 100);
            }
            QByteArray probe = QFile::encodeName(locked + "/probeXXXXXX");
            if (!BecomeNobody() || ::mkstemp(probe.data()) >= 0) return 77;
            for (int i = 0; i < kSaves; ++i) failed += !WritePlainFile(p, save(copy, i));
            return qMin(failed, 100);
        });
        QCOMPARE(::chmod(QFile::encodeName(locked).constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(dir_.path()).constData(), 0700), 0);
        if (ExitedWith(statuses.first(), 77))
            QSKIP("no way to make a directory refuse new files here");
        for (int copy = 0; copy <= kCopies; ++copy)
            QVERIFY2(ExitedWith(statuses[copy], 0), qPrintable(StatusText(copy, statuses[copy])));
        QList<QByteArray> lastSaves;
        for (int copy = 0; copy < kCopies; ++copy) lastSaves << save(copy, kSaves - 1);
        QVERIFY(lastSaves.contains(contents(p)));
    }

    // A per-drive file that another user could have written is not read: one of another
    // user, one that group or others may write, a second name of some other file. It
    // counts as absent, with a line on standard error; no row goes into it, and a save
    // replaces it with the program's own file.
    void onlyOurOwnFilesAreTrusted_data() {
        QTest::addColumn<int>("owner");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("hardLink");
        QTest::addColumn<QString>("why");
        QTest::newRow("another user's") << 65534 << 0644 << false
                                        << "another user's file stands at that name";
        QTest::newRow("group may write") << 0 << 0664 << false << "others may write to the file";
        QTest::newRow("others may write") << 0 << 0646 << false << "others may write to the file";
        QTest::newRow("second name of a root file")
            << 0 << 0644 << true << "the file has another name (a hard link)";
    }
    void onlyOurOwnFilesAreTrusted() {
        QFETCH(int, owner);
        QFETCH(int, mode);
        QFETCH(bool, hardLink);
        QFETCH(QString, why);
        if (::geteuid() != 0) QSKIP("only root can plant a file of another user");
        const QByteArray planted = "HostValue= 127.0.0.1\nPortValue= 2526\n";
        const QString victim = path("root file"), ini = path("m_s_tools.ini"), csv = path("m_s_Health.csv");
        for (const QString &p : {ini, csv}) {
            QFile::remove(p);
            if (hardLink) {
                put(victim, planted);
                QCOMPARE(::link(QFile::encodeName(victim).constData(), QFile::encodeName(p).constData()), 0);
            } else {
                put(p, planted);
            }
            QCOMPARE(::chown(QFile::encodeName(p).constData(), uid_t(owner), gid_t(owner)), 0);
            QCOMPARE(::chmod(QFile::encodeName(p).constData(), mode_t(mode)), 0);
            QVERIFY(!IsOwnRegularFile(p));
        }
        QByteArray read = "left over";
        {
            CapturedStream err(STDERR_FILENO);
            QVERIFY(!ReadPlainFile(ini, &read));
            QCOMPARE(LastFileFailure(), why);
            QVERIFY(!PlainFileReader(csv).isOpen());
            QCOMPARE(QString::fromLocal8Bit(err.text()),
                     "kestrelwatch: passed over " + ini + ": " + why + "\n" +
                     "kestrelwatch: passed over " + csv + ": " + why + "\n");
        }
        QVERIFY(read.isEmpty());
        QVERIFY(!AppendHistoryRow(csv, kRow));
        QCOMPARE(LastFileFailure(), why);
        QCOMPARE(contents(csv), planted);
        if (hardLink) QCOMPARE(contents(victim), planted);

        QVERIFY(WritePlainFile(ini, "1\n"));
        QVERIFY(IsOwnRegularFile(ini));
        QVERIFY(ReadPlainFile(ini, &read));
        QCOMPARE(read, QByteArray("1\n"));
        if (hardLink) QCOMPARE(contents(victim), planted);
    }

    // A program not running as root trusts root's files too, as root may have made them.
    void aUserTrustsRootsFiles() {
        if (::geteuid() != 0) QSKIP("needs root to run a second user");
        const QString ini = path("r_tools.ini");
        put(ini, "1\n");
        QCOMPARE(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
        const int status = RunInChild([&]() -> int {
            QByteArray read;
            return BecomeNobody() && ReadPlainFile(ini, &read) && read == "1\n" ? 0 : 1;
        });
        QCOMPARE(::chmod(QFile::encodeName(dir_.path()).constData(), 0700), 0);
        QVERIFY(ExitedWith(status, 0));
    }

    // An export goes only over a regular file or to a new name: a FIFO, a device, a
    // directory or a link there is refused, left as it was, and the reason is told.
    void exportsGoOnlyOverRegularFiles_data() {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<QString>("why");
        QTest::newRow("FIFO") << "fifo" << "a FIFO stands at that name";
        QTest::newRow("device") << "device" << "a device or socket stands at that name";
        QTest::newRow("directory") << "directory" << "a directory stands at that name";
        QTest::newRow("link to a file") << "link" << "a link stands at that name";
        QTest::newRow("dangling link") << "dangling" << "a link stands at that name";
    }
    void exportsGoOnlyOverRegularFiles() {
        QFETCH(QString, planted);
        QFETCH(QString, why);
        const QString source = path("source.csv"), target = path("SMART.csv"), victim = path("victim");
        put(source, kHeader + kRow);
        put(victim, "keep");
        const QByteArray name = QFile::encodeName(target);
        ::unlink(name.constData());  // the row before's
        ::rmdir(name.constData());
        if (planted == "fifo") QCOMPARE(::mkfifo(name.constData(), 0644), 0);
        if (planted == "device" && ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("no device node can be made here");
        if (planted == "directory") QVERIFY(QDir().mkdir(target));
        if (planted == "link") QVERIFY(QFile::link(victim, target));
        if (planted == "dangling") QVERIFY(QFile::link(path("nothing"), target));
        const struct stat before = Stat(target);
        for (const bool copy : {false, true}) {
            SetFileFailure(QString());
            QVERIFY(copy ? !CopyPlainFile(source, target) : !ExportPlainFile(target, "x\n"));
            QCOMPARE(LastFileFailure(), why);
            const struct stat after = Stat(target);
            QCOMPARE(after.st_ino, before.st_ino);
            QCOMPARE(after.st_mode, before.st_mode);
        }
        QCOMPARE(contents(victim), QByteArray("keep"));
        QVERIFY(!QFile::exists(path("nothing")));
        QVERIFY(temporaries().isEmpty());
    }

    // A history that is mostly holes is exported hole for hole: the same bytes, no more
    // of the disk than the history takes.
    void historyExportKeepsItsHoles() {
        const QString from = path("sparse.csv"), to = path("exported.csv");
        constexpr qint64 kSize = qint64(1) << 30, kMiddle = qint64(1) << 29;
        const QByteArray tail = "2024,03,06,09:00,99.8,5\n";
        put(from, kHeader + kRow);
        {
            QFile f(from);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek(kMiddle));
            f.write(kNextRow);
            QVERIFY(f.seek(kSize - tail.size()));
            f.write(tail);
        }
        put(to, "an earlier export\n");
        QVERIFY(CopyPlainFile(from, to));
        const struct stat source = Stat(from), copy = Stat(to);
        QCOMPARE(copy.st_size, kSize);
        QVERIFY2(copy.st_blocks <= source.st_blocks,
                 qPrintable(QString("%1 blocks, the history %2").arg(copy.st_blocks).arg(source.st_blocks)));
        QFile f(to);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.read(kHeader.size() + kRow.size() + 4), kHeader + kRow + QByteArray(4, 0));
        QVERIFY(f.seek(kMiddle - 1));
        QCOMPARE(f.read(kNextRow.size() + 1), QByteArray(1, 0) + kNextRow);
        QVERIFY(f.seek(kSize - tail.size() - 1));
        QCOMPARE(f.readAll(), QByteArray(1, 0) + tail);
    }

    // The policy document is put in place whole or not at all: a run killed while it
    // writes leaves no copy under the name, and a copy cut short earlier is made whole.
    // A copy that differs otherwise is the operator's and stays.
    void aCopyIsPlacedWhole() {
        QByteArray document;
        for (int i = 0; i < 20000; ++i) document += char(i * 11 % 251);
        const QString target = path("Policy.pdf");
        const int status = RunInChild([&] {
            ::signal(SIGXFSZ, SIG_DFL);  // killed by the write past the limit
            struct rlimit tiny = {8192, 8192};
            ::setrlimit(RLIMIT_FSIZE, &tiny);
            PlaceOwnCopy(target, document);
            return 0;
        });
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
        QVERIFY(!QFile::exists(target));
        bool placed = true;
        WithFileSizeLimit(8192, [&] { placed = PlaceOwnCopy(target, document); });
        QVERIFY(!placed);
        QCOMPARE(LastFileFailure(), QString("the disk is full"));
        QVERIFY(!QFile::exists(target));
        QVERIFY(temporaries().isEmpty());

        for (const QByteArray &cut : {QByteArray(), document.left(8192)}) {
            put(target, cut);
            QVERIFY(PlaceOwnCopy(target, document));
            QCOMPARE(contents(target), document);
            QCOMPARE(QString::number(Stat(target).st_mode & 07777, 8), QString("644"));
        }
        put(target, "edited by the operator");
        QVERIFY(PlaceOwnCopy(target, document));
        QCOMPARE(contents(target), QByteArray("edited by the operator"));
        QFile::remove(target);
        QVERIFY(QFile::link(path("no policy"), target));
        QVERIFY(!PlaceOwnCopy(target, document));
        QVERIFY(!QFile::exists(path("no policy")));
        QVERIFY(temporaries().isEmpty());
    }

    void emptyPathIsNoFile() {
        QVERIFY(!AppendHistoryRow(QString(), "row\n"));
        QVERIFY(!WritePlainFile(QString(), "x"));
        QVERIFY(!IsOwnRegularFile(QString()));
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
