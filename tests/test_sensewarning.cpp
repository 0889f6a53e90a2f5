/*
 * Checks that do_drive_cmd prints its questionable-sense warning to standard error only when one
 * of sense bytes 0 to 9 is nonzero, and only once per process, even when two threads meet the
 * fault at the same time. Each whichBytesWarn row runs its command in a forked child, so the child
 * starts with a fresh warning flag and the parent's flag stays unset for onceFromTwoThreads. The
 * child inherits the standard error descriptor that CapturedStream watches, which is how the
 * parent sees the child's warning.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QtTest>
#include <atomic>
#include <cstring>
#include <thread>

#include "ata.h"
#include "capture.h"
#include "fakedrive.h"

namespace {

// One IDENTIFY DEVICE in a child process, whose warning flag is still fresh; true
// when the call succeeded there.
bool IdentifyInChild(const FakeDrive &drive) {
    // Flushing before fork keeps buffered output from being written twice, once by the parent and
    // once by the child.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(drive.pathBytes().constData(), O_RDONLY | O_NONBLOCK);
        drive_cmd_args args{};
        args.header[0] = ata::kCmdIdentifyDevice;
        args.header[3] = 1;
        const int rc = do_drive_cmd(fd, args.bytes(), 0);
        // _exit skips stdio flushing, so any buffered warning is flushed here or it would be lost.
        std::fflush(nullptr);
        ::_exit(rc == 0 ? 0 : 1);
    }
    // False if fork failed (child below zero), if waitpid failed, or if the child ended by a
    // signal or with a nonzero code.
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Builds 32 zero bytes and sets each listed index to a nonzero value, so {7} marks byte 7 alone;
// indexes must lie below 32.
QByteArray SenseWith(std::initializer_list<int> nonZero) {
    QByteArray sense(32, '\0');
    for (int i : nonZero) sense[i] = char(0x5A);
    return sense;
}

}  // namespace

// The questionable-sense warning is written once in the life of the process, so
// this test is its own process and runs its steps in order.
class TestSenseWarning : public QObject {
    Q_OBJECT

private slots:
    // Sense bytes 0-9 decide, each alone; what follows them does not.
    void whichBytesWarn_data() {
        QTest::addColumn<QByteArray>("sense");
        QTest::addColumn<bool>("warns");
        QTest::newRow("all zero") << SenseWith({}) << false;
        QTest::newRow("byte 0") << SenseWith({0}) << true;
        QTest::newRow("byte 7") << SenseWith({7}) << true;
        QTest::newRow("byte 8") << SenseWith({8}) << true;
        QTest::newRow("byte 9") << SenseWith({9}) << true;
        QTest::newRow("bytes 10 to 31") << SenseWith({10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                                      21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31})
                                        << false;
    }
    void whichBytesWarn() {
        QFETCH(QByteArray, sense);
        QFETCH(bool, warns);
        FakeDriveBus bus;
        FakeDrive &drive = bus.addDrive().model("ZPK0512");
        drive.fault = FakeDrive::Fault::QuestionableSense;
        // The fake drive hands back this buffer as its stale sense data, so the row alone decides
        // whether the warning appears.
        drive.faultStaleSense = sense;
        // Capture starts before the fork, so the child's output lands in it.
        CapturedStream err(STDERR_FILENO);
        QVERIFY(IdentifyInChild(drive));
        QCOMPARE(err.text(), warns ? QByteArray("SG_IO: questionable sense data, results may be "
                                                "incorrect\n")
                                   : QByteArray());
    }

    void onceFromTwoThreads() {
        FakeDriveBus bus;
        FakeDrive &drive = bus.addDrive().model("ZPK0512");
        CapturedStream err(STDERR_FILENO);

        // Clean completions first, with and without a status descriptor: nothing to say.
        for (bool answers : {true, false}) {
            drive.answersIdentify = answers;
            const int fd = ::open(drive.pathBytes().constData(), O_RDONLY | O_NONBLOCK);
            drive_cmd_args args{};
            args.header[0] = ata::kCmdIdentifyDevice;
            args.header[3] = 1;
            QCOMPARE(do_drive_cmd(fd, args.bytes(), 0), 0);
            ::close(fd);
            // A clean completion must leave standard error empty, whichever way the drive answers.
            QCOMPARE(err.text(), QByteArray());
        }
        drive.answersIdentify = true;

        drive.fault = FakeDrive::Fault::QuestionableSense;
        constexpr int kRounds = 200;
        std::atomic<int> ready{0};
        std::atomic<int> failures{0};
        auto worker = [&] {
            const int fd = ::open(drive.pathBytes().constData(), O_RDONLY | O_NONBLOCK);
            // A spin barrier: each thread opens its descriptor first, and neither sends a command
            // until both have, so their first faults can overlap.
            ready.fetch_add(1);
            while (ready.load() < 2) {
            }
            for (int i = 0; i < kRounds; ++i) {
                drive_cmd_args args{};
                args.header[0] = ata::kCmdIdentifyDevice;
                args.header[3] = 1;
                // Each command must succeed despite the fault and return the drive's 512 identify
                // bytes intact.
                const bool ok = do_drive_cmd(fd, args.bytes(), 0) == 0 &&
                                std::memcmp(args.data, drive.identify.bytes, 512) == 0;
                if (!ok) failures.fetch_add(1);
            }
            ::close(fd);
        };
        std::thread a(worker), b(worker);
        a.join();
        b.join();

        QCOMPARE(failures.load(), 0);
        // Exactly one line, although 2 × 200 commands all met the fault.
        QCOMPARE(err.text(),
                 QByteArray("SG_IO: questionable sense data, results may be incorrect\n"));
        // Questionable sense never falls back.
        for (const auto &call : bus.calls()) QCOMPARE(call.request, ata::kSgIo);
    }
};

// No QApplication is needed, since only the command layer and standard error are exercised.
QTEST_APPLESS_MAIN(TestSenseWarning)
#include "test_sensewarning.moc"
