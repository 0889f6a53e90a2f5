#include <fcntl.h>
#include <unistd.h>

#include <QtTest>
#include <atomic>
#include <cstring>
#include <thread>

#include "ata.h"
#include "capture.h"
#include "fakedrive.h"

// The questionable-sense warning is written once in the life of the process, so
// this test is its own process and runs its steps in order.
class TestSenseWarning : public QObject {
    Q_OBJECT

private slots:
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
            QCOMPARE(err.text(), QByteArray());
        }
        drive.answersIdentify = true;

        drive.fault = FakeDrive::Fault::QuestionableSense;
        constexpr int kRounds = 200;
        std::atomic<int> ready{0};
        std::atomic<int> failures{0};
        auto worker = [&] {
            const int fd = ::open(drive.pathBytes().constData(), O_RDONLY | O_NONBLOCK);
            ready.fetch_add(1);
            while (ready.load() < 2) {
            }
            for (int i = 0; i < kRounds; ++i) {
                drive_cmd_args args{};
                args.header[0] = ata::kCmdIdentifyDevice;
                args.header[3] = 1;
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
        QCOMPARE(err.text(),
                 QByteArray("SG_IO: questionable sense data, results may be incorrect\n"));
        // Questionable sense never falls back.
        for (const auto &call : bus.calls()) QCOMPARE(call.request, ata::kSgIo);
    }
};

QTEST_APPLESS_MAIN(TestSenseWarning)
#include "test_sensewarning.moc"
