// The erase sequence over stand-in hdparm and time: the order and timing of its
// commands, the 30-second rule, the unlock after a failure, the failure report after
// the display, and the close of the window at each step.
#include <QSignalSpy>
#include <QtTest>
#include <atomic>
#include <memory>

#include "childprocess.h"
#include "erase/erasebench.h"
#include "erasesequence.h"

namespace {

// Every test passes this path to Start, and the line builders below put it last, so the sequence
// must hand the path to each command unchanged as its final argument.
const QString kDrive = "/dev/sdc";

// The password of a set-password, erase or unlock line: the argument before the drive.
QString PasswordOf(const StandinCall &call) {
    // Recorded arguments exclude the program, and the password sits just before the drive in
    // set-password, erase and unlock lines, and also in the time line whose arguments carry the
    // inner hdparm; value() gives an empty string when fewer than two arguments were recorded.
    return call.arguments.value(call.arguments.size() - 2);
}

QStringList Words(const QString &text) {
    // Splits on runs of blanks, dots, colons and parentheses, so "exited with status 5." yields
    // the whole words "status" and "5"; the tests then check that the password is never one of a
    // report's words.
    return text.split(QRegularExpression("[\\s.:()]+"), Qt::SkipEmptyParts);
}

QString SetPass(const QString &password) {
    // Expected lines as lines() records them: program, then arguments joined by single spaces, in
    // the order the command builders produce.
    return "hdparm --user-master u --security-set-pass " + password + " " + kDrive;
}
QString TimeErase(const QString &password) {
    return "time hdparm --user-master u --security-erase " + password + " " + kDrive;
}
QString Erase(const QString &password) {
    return "hdparm --user-master u --security-erase " + password + " " + kDrive;
}
QString Disable(const QString &password) {
    return "hdparm --user-master u --security-disable " + password + " " + kDrive;
}

}  // namespace

class EraseSequenceTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<EraseStandins> standins;
    std::unique_ptr<BoxWatcher> boxes;
    // std::atomic cannot be copied, so the sequence holds this very flag; setting it true holds a
    // failure report back until the flag is cleared again.
    std::atomic<bool> display{false};
    std::unique_ptr<EraseSequence> sequence;

    // In every flow here the first recorded call is the set-password, so its password is the one
    // drawn for the run.
    QString Password() const {
        const QList<StandinCall> calls = standins->calls();
        return calls.isEmpty() ? QString() : PasswordOf(calls.first());
    }

    // Exists stays true through the pause, the erase, any unlock and a held report, so Ended means
    // the whole sequence has finished.
    bool Ended() const { return !sequence->Exists(); }

private slots:
    void init() {
        // init runs before every test function and every data row, so each starts with fresh
        // programs, an empty box log and the display off.
        standins = std::make_unique<EraseStandins>();
        boxes = std::make_unique<BoxWatcher>();
        display = false;
        sequence = std::make_unique<EraseSequence>(display);
    }

    void cleanup() {
        // The sequence goes first, so a command still running is ended while the recorded programs
        // and PATH are still in place; the last reset restores PATH.
        sequence.reset();
        boxes.reset();
        standins.reset();
    }

    void runsSetPasswordPauseThenEraseWithOnePassword() {
        // The 300 ms delay keeps set-password running long enough to see Start return before it
        // ends; an endMs of -1 means the call has not ended.
        standins->delay("setpass", 300);
        QSignalSpy ended(sequence.get(), &EraseSequence::CommandsEnded);
        QVERIFY(sequence->Start(kDrive));
        // Start returns while the set-password command is still running.
        QVERIFY(sequence->Exists());
        QCOMPARE(sequence->DevicePath(), kDrive);
        for (const StandinCall &call : standins->calls()) QCOMPARE(call.endMs, -1);
        // A second Start is refused while a run is under way, whatever drive it names.
        QVERIFY(!sequence->Start("/dev/sdb"));

        QTRY_VERIFY(Ended());
        const QString password = Password();
        QCOMPARE(standins->lines(),
                 QStringList({SetPass(password), TimeErase(password), Erase(password)}));
        const QList<StandinCall> calls = standins->calls();
        // calls[1] is the time line, so its start must come at least kPauseMs after set-password's
        // end.
        QVERIFY(calls[1].startMs - calls[0].endMs >= EraseStandins::kPauseMs);
        QCOMPARE(ended.count(), 1);
        // The device path empties once the commands end, which frees the drive for the rest of the
        // window.
        QCOMPARE(sequence->DevicePath(), QString());
        QVERIFY(boxes->seen().isEmpty());
    }

    void drawsANewPasswordEachRun() {
        QStringList passwords;
        for (int run = 0; run < 3; ++run) {
            QVERIFY(sequence->Start(kDrive));
            QTRY_VERIFY(Ended());
        }
        for (const StandinCall &call : standins->calls())
            if (call.program == "hdparm") passwords << PasswordOf(call);
        // Filtering out the time lines leaves two hdparm calls per run, set-password and erase, so
        // three runs give six; indexes 2k and 2k+1 belong to the same run.
        QCOMPARE(passwords.size(), 6);
        for (int run = 0; run < 3; ++run) QCOMPARE(passwords[2 * run], passwords[2 * run + 1]);
        QVERIFY(passwords[0] != passwords[2] && passwords[2] != passwords[4] &&
                passwords[0] != passwords[4]);
    }

    // The erase outlasts the command limit and is neither killed nor left behind.
    void waitsForALongEraseToEnd() {
        // The erase runs 700 ms past the command limit, and the wait below outlasts that limit, so
        // a sequence that applied the limit to the erase would already have stopped it.
        standins->delay("erase", EraseStandins::kLimitMs + 700);
        QVERIFY(sequence->Start(kDrive));
        QTRY_COMPARE(standins->calls().size(), 3);
        QTest::qWait(EraseStandins::kLimitMs + 200);
        QVERIFY(sequence->Exists());
        QCOMPARE(sequence->DevicePath(), kDrive);
        QTRY_VERIFY_WITH_TIMEOUT(Ended(), 10000);
        for (const StandinCall &call : standins->calls()) QCOMPARE(call.status, 0);
        QVERIFY(boxes->seen().isEmpty());
    }

    void stopsASetPasswordPastItsLimitAndGoesOn() {
        // Set-password never ends, so it is killed at its limit, as endMs -1 shows below; the
        // sequence still pauses, erases with the same password and reports the stopped step.
        standins->hang("setpass");
        QVERIFY(sequence->Start(kDrive));
        QTRY_VERIFY_WITH_TIMEOUT(Ended(), 10000);
        const QString password = Password();
        QCOMPARE(standins->lines(),
                 QStringList({SetPass(password), TimeErase(password), Erase(password)}));
        QCOMPARE(standins->calls().first().endMs, -1);
        QCOMPARE(boxes->texts(),
                 QStringList{"The secure erase of /dev/sdc finished, but a command failed.\n"
                             "Setting the temporary password: hdparm --security-set-pass "
                             "/dev/sdc timed out and was stopped."});
    }

    void failures_data() {
        QTest::addColumn<QStringList>("programs");
        QTest::addColumn<int>("setpassStatus");
        QTest::addColumn<int>("eraseStatus");
        QTest::addColumn<int>("disableStatus");
        QTest::addColumn<bool>("unlocks");
        QTest::addColumn<QString>("report");
        const QStringList both{"hdparm", "time"};
        const QString incomplete = "The secure erase of /dev/sdc did not complete.\n";
        QTest::newRow("erase refused: unlocked again")
            << both << 0 << 5 << 0 << true
            << incomplete +
                   "Erase: hdparm --security-erase /dev/sdc exited with status 5.\n"
                   "The temporary password was removed again.";
        QTest::newRow("unlock refused too")
            << both << 0 << 5 << 7 << true
            << incomplete +
                   "Erase: hdparm --security-erase /dev/sdc exited with status 5.\n"
                   "Removing the temporary password: hdparm --security-disable /dev/sdc "
                   "exited with status 7.\n"
                   "The drive may be locked at its next power-on.";
        // Set-password succeeded, so the password is on the drive and must be removed even though
        // the erase never started.
        QTest::newRow("time missing: unlocked again")
            << QStringList{"hdparm"} << 0 << 0 << 0 << true
            << incomplete +
                   "Erase: hdparm --security-erase /dev/sdc could not be started (time is "
                   "missing or not executable).\n"
                   "The temporary password was removed again.";
        // A refused set-password leaves no password to remove, so no unlock is sent even after the
        // erase fails.
        QTest::newRow("no password set: no unlock")
            << both << 5 << 5 << 0 << false
            << incomplete +
                   "Setting the temporary password: hdparm --security-set-pass /dev/sdc "
                   "exited with status 5.\n"
                   "Erase: hdparm --security-erase /dev/sdc exited with status 5.";
        // time starts but finds no hdparm, so the report gives time's own status, 127.
        QTest::newRow("hdparm missing: no unlock")
            << QStringList{"time"} << 0 << 0 << 0 << false
            << incomplete +
                   "Setting the temporary password: hdparm --security-set-pass /dev/sdc "
                   "could not be started.\n"
                   "Erase: hdparm --security-erase /dev/sdc exited with status 127.";
    }
    void failures() {
        QFETCH(QStringList, programs);
        QFETCH(int, setpassStatus);
        QFETCH(int, eraseStatus);
        QFETCH(int, disableStatus);
        QFETCH(bool, unlocks);
        QFETCH(QString, report);
        // The old object is reset first so its destructor restores PATH before the new one edits
        // it.
        standins.reset();  // its destructor restores PATH
        standins = std::make_unique<EraseStandins>(programs);
        standins->status("setpass", setpassStatus);
        standins->status("erase", eraseStatus);
        standins->status("disable", disableStatus);

        QVERIFY(sequence->Start(kDrive));
        QTRY_VERIFY_WITH_TIMEOUT(Ended(), 10000);
        const QList<StandinCall> calls = standins->calls();
        QVERIFY(!calls.isEmpty());
        const bool unlocked = calls.last().arguments.contains("--security-disable");
        QCOMPARE(unlocked, unlocks);
        if (unlocks) {
            QCOMPARE(calls.last().line(), Disable(PasswordOf(calls.first())));
            // The unlock may only start after the step before it has ended.
            QVERIFY(calls.last().startMs >= calls[calls.size() - 2].endMs);
        }
        QCOMPARE(boxes->texts(), QStringList{report});
        const SeenBox &box = boxes->seen().first();
        // The password must not appear as a word of the report.
        QVERIFY(!Words(box.text).contains(PasswordOf(calls.first())));
        QCOMPARE(box.title, QString("Tandel Kestrelwat"));
        QVERIFY(box.modal && !box.hasParent && box.widened);
    }

    // "time" runs the hdparm the other steps ran, not one it would find in the working
    // directory through an empty entry of PATH.
    void timeRunsTheHdparmOfTheOtherSteps() {
        QTemporaryDir work;
        const QString ran = work.filePath("ran");
        QFile planted(work.filePath("hdparm"));
        QVERIFY(planted.open(QIODevice::WriteOnly));
        // If this hdparm ever runs, it leaves the file "ran" behind, which the check below looks
        // for.
        planted.write("#!/bin/sh\n/bin/echo planted >>" + QFile::encodeName(ran) + "\n");
        planted.close();
        QVERIFY(planted.setPermissions(planted.permissions() | QFile::ExeOwner));
        const QString savedDir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work.path()));
        // A leading empty entry in PATH stands for the current directory, so a PATH search by time
        // would reach the planted hdparm first; cleanup restores PATH when the standins are reset.
        qputenv("PATH", ":" + qgetenv("PATH"));

        QVERIFY(sequence->Start(kDrive));
        QTRY_VERIFY(Ended());
        QDir::setCurrent(savedDir);
        QVERIFY2(!QFile::exists(ran), "the planted hdparm ran");
        const QString password = Password();
        QCOMPARE(standins->lines(),
                 QStringList({SetPass(password), TimeErase(password), Erase(password)}));
    }

    // However much the commands print, none of it is kept.
    void keepsNoneOfTheOutput() {
        // 256 << 20 bytes is 256 MiB, and (kFlood >> 10) / 4 is 262144 / 4 = 65536 KiB: peak
        // memory may grow by less than a quarter of the output.
        constexpr qint64 kFlood = 256 << 20;
        standins->flood("erase", kFlood);
        const long before = PeakKiB();
        QVERIFY(sequence->Start(kDrive));
        QTRY_VERIFY_WITH_TIMEOUT(Ended(), 20000);
        for (const StandinCall &call : standins->calls()) QCOMPARE(call.status, 0);
        QVERIFY2(PeakKiB() - before < (kFlood >> 10) / 4,
                 qPrintable(QString("grew by %1 KiB").arg(PeakKiB() - before)));
    }

    // The box waits for the ten-second display; the drive is free again before it.
    void reportFollowsTheDisplay() {
        // With the display on, the report of the failing erase is held back even after
        // CommandsEnded.
        display = true;
        standins->status("erase", 5);
        QSignalSpy ended(sequence.get(), &EraseSequence::CommandsEnded);
        QVERIFY(sequence->Start(kDrive));
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
        QCOMPARE(sequence->DevicePath(), QString());
        // Even after a further 300 ms no box has appeared, and the sequence still exists, so a new
        // Start is refused.
        QTest::qWait(300);
        QVERIFY(boxes->seen().isEmpty());
        QVERIFY(sequence->Exists());
        QVERIFY(!sequence->Start(kDrive));

        // Clearing the flag lets the held report through, after which the sequence ends.
        display = false;
        QTRY_COMPARE(boxes->seen().size(), 1);
        QTRY_VERIFY(Ended());
        QVERIFY(!Words(boxes->texts().first()).contains(Password()));
    }

    void closeBeforeStartDoesNothing() {
        // Shutdown before any Start runs no command and shows no box.
        sequence->Shutdown();
        QVERIFY(standins->calls().isEmpty());
        QVERIFY(boxes->seen().isEmpty());
    }

    void closeDuringSetPasswordKillsItAndUnlocks() {
        standins->hang("setpass");
        QVERIFY(sequence->Start(kDrive));
        QTRY_COMPARE(standins->calls().size(), 1);
        // Shutdown kills the hanging set-password and sends the unlock before it returns, so Ended
        // holds right away.
        sequence->Shutdown();
        QVERIFY(Ended());
        const QString password = Password();
        QCOMPARE(standins->lines(), QStringList({SetPass(password), Disable(password)}));
        QCOMPARE(standins->calls().first().endMs, -1);
        QVERIFY(boxes->seen().isEmpty());
        // Waiting two pauses shows that no erase follows the close.
        QTest::qWait(EraseStandins::kPauseMs * 2);
        QCOMPARE(standins->calls().size(), 2);
    }

    void closeDuringThePauseUnlocks_data() {
        QTest::addColumn<int>("setpassStatus");
        QTest::addColumn<bool>("unlocks");
        QTest::newRow("password set") << 0 << true;
        QTest::newRow("password refused") << 5 << false;
    }
    void closeDuringThePauseUnlocks() {
        QFETCH(int, setpassStatus);
        QFETCH(bool, unlocks);
        EraseTimings timings = CurrentEraseTimings();
        // A 60-second pause makes sure Shutdown lands inside it.
        timings.pauseMs = 60000;
        SetEraseTimings(timings);
        standins->status("setpass", setpassStatus);
        QVERIFY(sequence->Start(kDrive));
        // value(0) gives a default call while nothing is recorded yet, so this waits until
        // set-password has been logged and has ended.
        QTRY_VERIFY(sequence->DevicePath() == kDrive && standins->calls().value(0).endMs >= 0);
        QTest::qWait(50);  // the end reaches the sequence through the event loop
        sequence->Shutdown();
        QVERIFY(Ended());
        const QString password = Password();
        QStringList expected{SetPass(password)};
        if (unlocks) expected << Disable(password);
        QCOMPARE(standins->lines(), expected);
        // A refused password is reported; a clean unlock is not.
        QCOMPARE(boxes->seen().size(), unlocks ? 0 : 1);
    }

    void closeDuringTheEraseWaitsWithANotice() {
        standins->delay("erase", 800);
        QVERIFY(sequence->Start(kDrive));
        QTRY_COMPARE(standins->calls().size(), 3);
        // Shutdown waits for the running erase to end instead of killing it; a successful erase
        // needs no unlock, so the log stays at three calls.
        sequence->Shutdown();
        QVERIFY(Ended());
        const QList<StandinCall> calls = standins->calls();
        QCOMPARE(calls.size(), 3);
        QCOMPARE(calls[1].status, 0);  // the erase ended on its own before the close went on
        QCOMPARE(boxes->seen().size(), 1);
        const SeenBox &notice = boxes->seen().first();
        QCOMPARE(notice.buttons, QMessageBox::NoButton);
        QCOMPARE(notice.text, QString("The secure erase of /dev/sdc is still running.\n"
                                      "Kestrelwatch closes when it has finished."));
        QCOMPARE(notice.textFormat, Qt::PlainText);  // it names the device path
        // The notice is gone once Shutdown returns: no message box is left visible.
        for (QWidget *widget : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<QMessageBox *>(widget) || !widget->isVisible());
    }

    void closeDuringAFailingEraseUnlocksAndReports() {
        standins->delay("erase", 500);
        standins->status("erase", 5);
        QVERIFY(sequence->Start(kDrive));
        QTRY_COMPARE(standins->calls().size(), 3);
        sequence->Shutdown();
        QVERIFY(Ended());
        const QString password = Password();
        // After a failing erase, the close still sends the unlock before it reports.
        QCOMPARE(standins->lines(), QStringList({SetPass(password), TimeErase(password),
                                                 Erase(password), Disable(password)}));
        QCOMPARE(boxes->texts().last(), QString("The secure erase of /dev/sdc did not complete.\n"
                                                "Erase: hdparm --security-erase /dev/sdc "
                                                "exited with status 5.\n"
                                                "The temporary password was removed again."));
    }

    void closeShowsAPendingReport() {
        // The display holds the report of the refused set-password until Shutdown shows it anyway.
        display = true;
        standins->status("setpass", 5);
        QVERIFY(sequence->Start(kDrive));
        QTRY_COMPARE_WITH_TIMEOUT(sequence->DevicePath(), QString(), 10000);
        QVERIFY(boxes->seen().isEmpty());
        sequence->Shutdown();
        QVERIFY(Ended());
        QCOMPARE(boxes->seen().size(), 1);
        QVERIFY(boxes->texts().first().contains("Setting the temporary password"));
    }
};

// The sequence shows message boxes and the tests inspect top-level widgets, so this main sets up a
// full application object and not a GUI-less one.
QTEST_MAIN(EraseSequenceTest)
#include "test_erasesequence.moc"
