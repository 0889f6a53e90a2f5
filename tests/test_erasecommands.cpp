// The secure erase's command lines, the frozen rule over real hdparm reports, the
// temporary password and the blocking command run, over stand-in programs.
#include <QSet>
#include <QtTest>

#include "erase/erasebench.h"
#include "erasecommands.h"

Q_DECLARE_METATYPE(CommandOutcome::Kind)
Q_DECLARE_METATYPE(ExternalCommand)

namespace {

// The limit of a command that must end on its own: only a bound against a hung test. A
// starved machine takes seconds to start the stand-in, past the bench's short limit.
constexpr int kEndsOnItsOwnMs = 120000;

// The stand-ins' limit for the frozen check.
void SetCommandLimit(int limitMs) {
    EraseTimings timings = CurrentEraseTimings();
    timings.commandLimitMs = limitMs;
    SetEraseTimings(timings);
}

}  // namespace

class EraseCommandsTest : public QObject {
    Q_OBJECT

private slots:
    // The program and its arguments, and how reports name the command: never with the
    // password.
    void commandLines_data() {
        QTest::addColumn<ExternalCommand>("command");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("shown");
        QTest::newRow("frozen check") << FrozenCheckCommand("/dev/sdb")
                                      << QStringList{"hdparm", "-I", "/dev/sdb"} << "hdparm";
        QTest::newRow("set password")
            << SetPasswordCommand("AbCd", "/dev/sdb")
            << QStringList{"hdparm", "--user-master", "u", "--security-set-pass",
                           "AbCd",   "/dev/sdb"}
            << "hdparm --security-set-pass /dev/sdb";
        QTest::newRow("erase, through time")
            << SecurityEraseCommand("AbCd", "/dev/sdb")
            << QStringList{"time", "hdparm",  "--user-master", "u", "--security-erase",
                           "AbCd", "/dev/sdb"}
            << "hdparm --security-erase /dev/sdb";
        QTest::newRow("unlock") << SecurityDisableCommand("AbCd", "/dev/sdb")
                                << QStringList{"hdparm", "--user-master", "u", "--security-disable",
                                               "AbCd",   "/dev/sdb"}
                                << "hdparm --security-disable /dev/sdb";
    }
    void commandLines() {
        QFETCH(ExternalCommand, command);
        QFETCH(QStringList, expected);
        QFETCH(QString, shown);
        QCOMPARE(QStringList(command.program) + command.arguments, expected);
        QCOMPARE(command.Name(), shown);
    }

    // What the program waits for: 30 seconds for a command (tests shorten it), 1 second
    // between setting the password and the erase.
    void limitsOfTheProgram() {
        QCOMPARE(CurrentEraseTimings().commandLimitMs, 30000);
        QCOMPARE(CurrentEraseTimings().pauseMs, 1000);
        {
            EraseStandins standins;
            QCOMPARE(CurrentEraseTimings().commandLimitMs, EraseStandins::kLimitMs);
        }
        QCOMPARE(CurrentEraseTimings().commandLimitMs, 30000);
    }

    void notFrozen_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<bool>("notFrozen");
        QTest::newRow("hdparm: supported, not frozen")
            << EraseStandins::Fixture("notfrozen") << true;
        QTest::newRow("hdparm: frozen") << EraseStandins::Fixture("frozen") << false;
        QTest::newRow("hdparm: no security feature set")
            << EraseStandins::Fixture("unsupported") << false;
        QTest::newRow("nothing") << QByteArray() << false;
        QTest::newRow("marker alone") << QByteArray("not\tfrozen") << true;
        QTest::newRow("blank, not tab") << QByteArray("\tnot frozen\n") << false;
        QTest::newRow("capital N") << QByteArray("\tNot\tfrozen\n") << false;
        QTest::newRow("behind a zero byte")
            << QByteArray("Security:\n\0\tnot\tfrozen\n", 22) << false;
    }
    void notFrozen() {
        QFETCH(QByteArray, output);
        QFETCH(bool, notFrozen);
        QCOMPARE(ReportsNotFrozen(CommandOutputText(output)), notFrozen);
    }

    // The real reports differ only in the marker line, and it is not their first line.
    void fixturesDifferInTheMarkerLine() {
        const QByteArray notFrozen = EraseStandins::Fixture("notfrozen");
        const QByteArray frozen = EraseStandins::Fixture("frozen");
        QVERIFY(!notFrozen.startsWith(kNotFrozenMarker));
        QVERIFY(notFrozen.contains("\n\tnot\tfrozen\n"));
        QVERIFY(frozen.contains("\n\t\tfrozen\n"));
        QByteArray patched = frozen;
        patched.replace("\n\t\tfrozen\n", "\n\tnot\tfrozen\n");
        QCOMPARE(patched, notFrozen);
    }

    void passwordsAreFourLettersAndVary() {
        QSet<QString> drawn;
        QString all;
        for (int i = 0; i < 200; ++i) {
            const QString password = DrawErasePassword();
            QCOMPARE(password.size(), 4);
            for (QChar c : password)
                QVERIFY2((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'), qPrintable(password));
            drawn << password;
            all += password;
        }
        // 52^4 passwords: a handful of repeats in 200 draws would mean a broken source.
        QVERIFY(drawn.size() >= 195);
        QVERIFY(all != all.toLower() && all != all.toUpper());
    }

    void frozenCheckRunsHdparmOnTheDrive() {
        EraseStandins standins;
        SetCommandLimit(kEndsOnItsOwnMs);
        standins.report("notfrozen");
        QCOMPARE(RunFrozenCheck("/dev/sdc"),
                 QString::fromLocal8Bit(EraseStandins::Fixture("notfrozen")));
        QCOMPARE(standins.lines(), QStringList{"hdparm -I /dev/sdc"});
    }

    void frozenCheckWithoutDriveRunsNothing() {
        EraseStandins standins;
        QCOMPARE(RunFrozenCheck(QString()), QString());
        QVERIFY(standins.calls().isEmpty());
    }

    // What it wrote before it was stopped still counts, as the program reads it then. A
    // starved machine may stop it before it wrote anything: then a longer limit, until
    // the stand-in's log shows the output came first.
    void frozenCheckStopsAtItsLimit() {
        for (int limitMs = EraseStandins::kLimitMs;; limitMs *= 2) {
            QVERIFY2(limitMs <= kEndsOnItsOwnMs, "the stand-in never wrote its output");
            EraseStandins standins;
            SetCommandLimit(limitMs);
            standins.output("check", "\tnot\tfrozen\n");
            standins.hang("check");
            const bool notFrozen = ReportsNotFrozen(RunFrozenCheck("/dev/sdb"));
            const QList<StandinCall> calls = standins.calls();
            QVERIFY(calls.size() <= 1);
            for (const StandinCall &call : calls) QCOMPARE(call.endMs, -1);  // killed, not ended
            if (calls.isEmpty() || calls.first().printedMs < 0) continue;
            QVERIFY(notFrozen);
            return;
        }
    }

    void blockingOutcomes_data() {
        QTest::addColumn<QStringList>("programs");  // on PATH
        QTest::addColumn<int>("status");            // -1: hangs
        QTest::addColumn<CommandOutcome::Kind>("kind");
        QTest::addColumn<QString>("described");
        const QStringList both{"hdparm", "time"};
        QTest::newRow("success") << both << 0 << CommandOutcome::Succeeded << "hdparm succeeded";
        QTest::newRow("exit status")
            << both << 5 << CommandOutcome::ExitFailure << "hdparm exited with status 5";
        QTest::newRow("missing") << QStringList{"time"} << 0 << CommandOutcome::FailedToStart
                                 << "hdparm could not be started";
        QTest::newRow("past its limit")
            << both << -1 << CommandOutcome::Stopped << "hdparm timed out and was stopped";
    }
    void blockingOutcomes() {
        QFETCH(QStringList, programs);
        QFETCH(int, status);
        QFETCH(CommandOutcome::Kind, kind);
        QFETCH(QString, described);
        EraseStandins standins(programs);
        if (status < 0)
            standins.hang("disable");
        else
            standins.status("disable", status);
        const CommandResult result = RunCommandBlocking(
            SecurityDisableCommand("AbCd", "/dev/sdb"),
            status < 0 ? EraseStandins::kLimitMs : kEndsOnItsOwnMs);
        QCOMPARE(result.outcome.kind, kind);
        QCOMPARE(result.outcome.failed(), kind != CommandOutcome::Succeeded);
        QCOMPARE(DescribeOutcome("hdparm", result.outcome), described);
    }
};

QTEST_GUILESS_MAIN(EraseCommandsTest)
#include "test_erasecommands.moc"
