// SIGTERM, SIGINT and SIGHUP close the program as its exit button does. The program
// itself and a test program built like it over a fake drive bus (quit/quitprogram.cpp)
// run as children and are signalled at the start-up's box, with the window up, and in
// each step of a secure erase over the stand-in hdparm and time.
#include <signal.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "erase/erasebench.h"

namespace {

// Bounds a hang; nothing here waits for time to pass.
constexpr int kBoundMs = 60000;

const QString kStartBox = "box Tandel Kestrelwat | No device found";
const QString kEraseNotice = "box Tandel Kestrelwat | The secure erase of ";

// A child program with its standard output read as lines.
class Child : public QProcess {
public:
    explicit Child(
        const QString &program, const QStringList &arguments = {}, bool hangupIgnored = false,
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
        : hangupIgnored_(hangupIgnored) {
        setProcessChannelMode(QProcess::ForwardedErrorChannel);
        setProcessEnvironment(environment);
        start(program, arguments);
    }
    ~Child() override {
        if (state() == QProcess::NotRunning) return;
        kill();
        waitForFinished(kBoundMs);
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    QStringList lines() {
        output_ += readAllStandardOutput();
        return QString::fromUtf8(output_).split('\n', Qt::SkipEmptyParts);
    }
    int count(const QString &prefix) {
        int n = 0;
        for (const QString &line : lines()) n += line.startsWith(prefix);
        return n;
    }
    // Until a line starting with prefix came; false when the child ended first.
    bool waitFor(const QString &prefix) {
        return waitUntil([this, prefix] { return count(prefix) > 0; });
    }
    bool waitUntil(const std::function<bool()> &seen) {
        QElapsedTimer bound;
        bound.start();
        while (!seen()) {
            if (state() == QProcess::NotRunning || bound.hasExpired(kBoundMs)) return false;
            waitForReadyRead(100);
        }
        return true;
    }
    void signal(int signo) { QVERIFY(::kill(pid_t(processId()), signo) == 0); }
    void command(const QByteArray &line) { write(line + "\n"); }
    bool ended() {
        if (!waitForFinished(kBoundMs)) return false;
        lines();
        return true;
    }

protected:
    void setupChildProcess() override {
        if (hangupIgnored_) ::signal(SIGHUP, SIG_IGN);  // as nohup starts it
    }

private:
    bool hangupIgnored_;
    QByteArray output_;
};

// An X server of the test's own (Xvfb), ended with the test.
class OwnDisplay {
public:
    ~OwnDisplay() {
        if (server_.state() == QProcess::NotRunning) return;
        server_.terminate();
        if (!server_.waitForFinished(kBoundMs)) server_.kill();
        server_.waitForFinished(kBoundMs);
    }
    // Started and accepting connections; false when Xvfb is missing or never ready.
    bool start() {
        server_.start("Xvfb",
                      {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        if (!server_.waitForStarted(kBoundMs)) return false;
        // It writes its display's number once it is ready.
        while (!number_.endsWith('\n')) {
            if (!server_.waitForReadyRead(kBoundMs)) return false;
            number_ += server_.readAllStandardOutput();
        }
        return true;
    }
    QString name() const { return ':' + QString::fromLatin1(number_.trimmed()); }

private:
    QProcess server_;
    QByteArray number_;
};

// Whether the process catches SIGHUP, SIGINT and SIGTERM: the program does once its
// application object stands. SigCgt holds the caught signals: bits 0, 1 and 14.
bool CatchesQuitSignals(qint64 pid) {
    QFile file(QString("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) & 0x4003) == 0x4003;
    return false;
}

// The step of the erase that a stand-in call plays.
QString StepOf(const StandinCall &call) {
    if (call.program == "time") return "time";
    if (call.arguments.value(0) == "-I") return "check";
    return call.arguments.value(2).remove("--security-").remove("-pass");  // set, erase, disable
}

QStringList Steps(const QList<StandinCall> &calls) {
    QStringList steps;
    for (const StandinCall &call : calls) steps << StepOf(call);
    return steps;
}

// Ended on its own, with the signal's exit code.
#define QVERIFY_CLOSED_BY(child, signo)                                    \
    do {                                                                   \
        QVERIFY2((child).ended(), qPrintable((child).lines().join("\n"))); \
        QCOMPARE((child).exitStatus(), QProcess::NormalExit);              \
        QCOMPARE((child).exitCode(), 128 + (signo));                       \
    } while (0)

}  // namespace

class QuitSignalsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir workDir;  // the per-drive files of the children

    // An erase whose erase command runs until the test opens its gate.
    static void StartHeldErase(EraseStandins &standins, Child &program) {
        standins.report("notfrozen");
        standins.gate("erase");
        QVERIFY(program.waitFor("shown"));
        program.command("erase");
        QTRY_COMPARE_WITH_TIMEOUT(Steps(standins.calls()).value(3), QString("erase"), kBoundMs);
    }

private slots:
    void initTestCase() {
        QVERIFY(workDir.isValid());
        QVERIFY(QDir::setCurrent(workDir.path()));
    }

    // The program itself: once it catches the signals, each closes it; on a machine
    // without drives that is while the start-up's box is open or before it opens.
    void theProgramEndsCleanly_data() {
        QTest::addColumn<int>("signo");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void theProgramEndsCleanly() {
        QFETCH(int, signo);
        Child program(KW_PROGRAM);
        QVERIFY(program.waitForStarted(kBoundMs));
        QTRY_VERIFY_WITH_TIMEOUT(CatchesQuitSignals(program.processId()), kBoundMs);
        program.signal(signo);
        QVERIFY_CLOSED_BY(program, signo);
    }

    // On X11 the program makes its application object without Qt's OpenGL integration:
    // it draws with the raster engine alone. On an X server of the test's own.
    void onX11TheProgramLeavesOpenGLOut() {
        OwnDisplay display;
        QVERIFY2(display.start(), "no Xvfb: bash scripts/deps.sh --test installs it");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DISPLAY", display.name());
        environment.remove("QT_XCB_GL_INTEGRATION");

        Child program(KW_PROGRAM, {}, false, environment);
        QVERIFY(program.waitForStarted(kBoundMs));
        // A window of its own is up (the start-up's box, or the main window): the
        // platform chose its OpenGL integration, or none, by then.
        const auto windowUp = [&environment] {
            QProcess look;
            look.setProcessEnvironment(environment);
            look.start("xwininfo", {"-root", "-children"});
            return look.waitForFinished(kBoundMs) &&
                   look.readAllStandardOutput().contains("(\"kestrelwatch\" ");
        };
        QTRY_VERIFY_WITH_TIMEOUT(windowUp(), kBoundMs);
        QTRY_VERIFY_WITH_TIMEOUT(CatchesQuitSignals(program.processId()), kBoundMs);
        QFile maps(QString("/proc/%1/maps").arg(program.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        program.signal(SIGTERM);
        QVERIFY_CLOSED_BY(program, SIGTERM);

        QVERIFY(mapped.contains("libqxcb.so"));
        QVERIFY(!mapped.contains("glx-integration"));
    }

    void closesTheStartBoxOrTheWindow_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("waitFor");
        QTest::addColumn<int>("signo");
        QTest::newRow("start box, SIGTERM") << QStringList() << kStartBox << SIGTERM;
        QTest::newRow("start box, SIGINT") << QStringList() << kStartBox << SIGINT;
        QTest::newRow("start box, SIGHUP") << QStringList() << kStartBox << SIGHUP;
        QTest::newRow("window up, SIGTERM") << QStringList{"--drive"} << "shown" << SIGTERM;
    }
    void closesTheStartBoxOrTheWindow() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, waitFor);
        QFETCH(int, signo);
        Child program(KW_QUIT_PROGRAM, arguments);
        QVERIFY(program.waitFor(waitFor));
        program.signal(signo);
        QVERIFY_CLOSED_BY(program, signo);
        // Closed inside the window's build, the window is never shown.
        if (waitFor == kStartBox) QCOMPARE(program.count("shown"), 0);
    }

    // A signal in each step of an erase runs the close's end of it: a set-password killed
    // and the password removed, the password removed in the pause, an erase waited for
    // with its notice and the password removed when it failed, an unlock waited for.
    void eraseSteps_data() {
        QTest::addColumn<QString>("hangs");  // until killed
        QTest::addColumn<QString>("gated");  // until the test opens it, after the signal
        QTest::addColumn<int>("eraseStatus");
        QTest::addColumn<QStringList>("extraArguments");
        QTest::addColumn<QStringList>("signalAt");  // the steps started then
        QTest::addColumn<bool>("lastEnded");        // and the last of them ended
        QTest::addColumn<QStringList>("ran");
        const QStringList toErase{"set", "time", "erase"};
        QTest::newRow("set password") << "set"
                                      << "" << 0 << QStringList() << QStringList{"set"} << false
                                      << QStringList{"set", "disable"};
        QTest::newRow("pause") << ""
                               << "" << 0 << QStringList{"--pause-ms", "600000"}
                               << QStringList{"set"} << true << QStringList{"set", "disable"};
        QTest::newRow("erase") << ""
                               << "erase" << 0 << QStringList() << toErase << false << toErase;
        QTest::newRow("failing erase") << ""
                                       << "erase" << 5 << QStringList() << toErase << false
                                       << toErase + QStringList{"disable"};
        QTest::newRow("unlock") << ""
                                << "disable" << 5 << QStringList()
                                << toErase + QStringList{"disable"} << false
                                << toErase + QStringList{"disable"};
    }
    void eraseSteps() {
        QFETCH(QString, hangs);
        QFETCH(QString, gated);
        QFETCH(int, eraseStatus);
        QFETCH(QStringList, extraArguments);
        QFETCH(QStringList, signalAt);
        QFETCH(bool, lastEnded);
        QFETCH(QStringList, ran);
        EraseStandins standins;
        standins.report("notfrozen");
        const QString replyOf = hangs == "set" ? "setpass" : hangs;
        if (!hangs.isEmpty()) standins.hang(replyOf);
        if (!gated.isEmpty()) standins.gate(gated);
        standins.status("erase", eraseStatus);

        Child program(KW_QUIT_PROGRAM, QStringList{"--drive", "--answer"} + extraArguments);
        QVERIFY(program.waitFor("shown"));
        program.command("erase");
        const auto reached = [&] {
            const QList<StandinCall> calls = standins.calls().mid(1);  // after the check
            return Steps(calls) == signalAt && (!lastEnded || calls.last().endMs >= 0);
        };
        QTRY_VERIFY_WITH_TIMEOUT(reached(), kBoundMs);
        program.signal(SIGTERM);
        if (gated == "erase") {
            // The close waits for the erase, with its notice on screen.
            QVERIFY(program.waitFor(kEraseNotice));
            QCOMPARE(program.state(), QProcess::Running);
            QCOMPARE(standins.calls().last().endMs, -1);
        }
        if (!gated.isEmpty()) standins.open(gated);
        QVERIFY_CLOSED_BY(program, SIGTERM);

        const QList<StandinCall> calls = standins.calls();
        QCOMPARE(Steps(calls), QStringList{"check"} + ran);
        const QString password = calls[1].arguments.value(3);
        for (int i = 1; i < calls.size(); ++i) {
            QCOMPARE(calls[i].arguments.mid(calls[i].arguments.size() - 2).first(), password);
            // Only the hung one was killed; every other command ended on its own.
            QCOMPARE(calls[i].endMs >= 0, StepOf(calls[i]) != hangs);
        }
        if (ran.last() == "disable")
            QVERIFY(calls.last().startMs >= calls[calls.size() - 2].endMs ||
                    calls[calls.size() - 2].endMs < 0);
    }

    // While the close waits for the erase, a second signal ends the program at once.
    void secondSignalEndsAtOnce_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::newRow("SIGTERM twice") << SIGTERM << SIGTERM;
        QTest::newRow("SIGHUP, then SIGINT") << SIGHUP << SIGINT;
    }
    void secondSignalEndsAtOnce() {
        QFETCH(int, first);
        QFETCH(int, second);
        EraseStandins standins;
        Child program(KW_QUIT_PROGRAM, {"--drive", "--answer"});
        StartHeldErase(standins, program);
        if (QTest::currentTestFailed()) return;
        program.signal(first);
        QVERIFY(program.waitFor(kEraseNotice));
        program.signal(second);
        QVERIFY(program.ended());
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        QCOMPARE(program.exitCode(), second);
        standins.open("erase");  // the erase runs in a group of its own and ends by itself
        QTRY_VERIFY_WITH_TIMEOUT(standins.calls().value(3).endMs >= 0, kBoundMs);
    }

    // The exit button's close is waiting for the erase when a signal comes: the close
    // goes on as it was, one notice, and the program ends once the erase has.
    void signalWhileTheExitButtonWaits() {
        EraseStandins standins;
        Child program(KW_QUIT_PROGRAM, {"--drive", "--answer"});
        StartHeldErase(standins, program);
        if (QTest::currentTestFailed()) return;
        program.command("exit");
        QVERIFY(program.waitFor(kEraseNotice));
        program.signal(SIGTERM);
        // The signal's close finds the shutdown under way and closes the window alone.
        QVERIFY(program.waitUntil(
            [&program] { return program.count("hidden") > 0 || program.count(kEraseNotice) > 1; }));
        QCOMPARE(program.count(kEraseNotice), 1);
        standins.open("erase");
        QVERIFY_CLOSED_BY(program, SIGTERM);
        QCOMPARE(program.count(kEraseNotice), 1);
        QCOMPARE(Steps(standins.calls()), QStringList({"check", "set", "time", "erase"}));
    }

    // Started with SIGHUP ignored, as nohup does, the program keeps ignoring it.
    void ignoredHangupStaysIgnored() {
        Child program(KW_QUIT_PROGRAM, {}, true);
        QVERIFY(program.waitFor(kStartBox));
        program.signal(SIGHUP);
        program.signal(SIGTERM);
        QVERIFY_CLOSED_BY(program, SIGTERM);
    }
};

QTEST_GUILESS_MAIN(QuitSignalsTest)
#include "test_quitsignals.moc"
