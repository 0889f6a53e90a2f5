// The recorder thread over the fake drive, with a shortened tick. Timings are counted
// in the recorder's own sleeps, never in elapsed time.
#include <QtTest>
#include <atomic>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "alertcheck.h"
#include "ata.h"
#include "drivefiles.h"
#include "drivereads.h"
#include "fakedrive.h"
#include "healthrecoder.h"
#include "healthrules.h"
#include "partitions.h"
#include "plainfile.h"

using namespace std::chrono_literals;

namespace {

constexpr auto kFastTick = 1ms;
constexpr int kWaitMs = 20000;  // for things that come within a few hundred passes

FakeDrive &ServedDrive(FakeDriveBus &bus, const QString &name, uint64_t erase = 1000) {
    return bus.addDrive(name)
        .model("ZPK0512GB")
        .serial("SN-" + name.toUpper())
        .firmware("S9FM02.1")
        .attribute(194, 100, 100, 38)
        .attribute(173, 100, 100, erase);
}

QString HistoryOf(const FakeDrive &d) {
    return GetHealthFileNames(GetIdentifyData(d.pathBytes()).get()).history;
}

int CallsTo(const FakeDriveBus &bus, const QString &path) {
    int n = 0;
    for (const FakeDriveBus::Call &c : bus.calls()) n += c.path == path;
    return n;
}

QByteArray Contents(const QString &path) {
    QByteArray bytes;
    ReadPlainFile(path, &bytes);
    return bytes;
}

// The rows of a history after its header; empty when the file is missing.
QList<QByteArray> Rows(const QString &path) {
    QList<QByteArray> lines = Contents(path).split('\n');
    if (lines.isEmpty() || lines.first() + '\n' != kHistoryHeader) return {};
    lines.removeFirst();
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// A fresh working directory for the per-drive files, restored at the end.
class WorkDir {
public:
    WorkDir() : old_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }
    ~WorkDir() { QDir::setCurrent(old_); }

private:
    QTemporaryDir dir_;
    QString old_;
};

// Everything the recorder sends, logged on its own thread as it is sent.
class ResultLog {
public:
    struct Entry {
        QString name;
        QString arg;
        qint64 sleeps;  // the recorder's sleeps before the pass that sent it
    };

    void attach(HealthRecoder &r) {
        recorder_ = &r;
        QObject::connect(&r, &HealthRecoder::RowRecorded, [this, &r] {
            add("row", {});
            // The erase step of this pass then marks the end of the sample.
            if (markSampleEnd) r.EraseProgressActive = true;
            if (onRow) onRow(count("row"));
        });
        QObject::connect(&r, &HealthRecoder::AppendFailed,
                         [this](const QString &path, const QString &) { add("append failed", path); });
        QObject::connect(&r, &HealthRecoder::BaselineRollover,
                         [this](const QString &path) { add("rollover", path); });
        QObject::connect(&r, &HealthRecoder::LifespanUpdate,
                         [this](qint64 increase) { add("lifespan", QString::number(increase)); });
        QObject::connect(&r, &HealthRecoder::AlertRaised, [this, &r](const QString &text) {
            add("alert", text);
            if (onAlert) onAlert(r);
        });
        QObject::connect(&r, &HealthRecoder::EraseProgress, [this, &r](int percent) {
            add("erase", QString::number(percent));
            if (onErase) onErase(r, percent);
        });
    }

    // Set before the recorder starts; run on the recorder's thread, inside the pass.
    std::function<void(HealthRecoder &)> onAlert;
    std::function<void(HealthRecoder &, int percent)> onErase;
    std::function<void(int rows)> onRow;  // after the sample's append, rows sent so far
    bool markSampleEnd = false;

    std::vector<Entry> entries() const {
        std::lock_guard<std::mutex> lock(lock_);
        return entries_;
    }
    std::vector<Entry> of(const QString &name) const {
        std::vector<Entry> out;
        for (const Entry &e : entries())
            if (e.name == name) out.push_back(e);
        return out;
    }
    int count(const QString &name) const { return int(of(name).size()); }
    QStringList args(const QString &name) const {
        QStringList out;
        for (const Entry &e : of(name)) out << e.arg;
        return out;
    }
    QList<qint64> sleeps(const QString &name) const {
        QList<qint64> out;
        for (const Entry &e : of(name)) out << e.sleeps;
        return out;
    }

private:
    void add(const QString &name, const QString &arg) {
        std::lock_guard<std::mutex> lock(lock_);
        entries_.push_back({name, arg, recorder_->SleepsDone()});
    }

    HealthRecoder *recorder_ = nullptr;
    mutable std::mutex lock_;
    std::vector<Entry> entries_;
};

// Samples come after 60 sleeps, then every 61: the first one after sleep n.
qint64 FirstSampleAfter(qint64 n) {
    qint64 at = 60;
    while (at <= n) at += 61;
    return at;
}

RecorderSettings SettingsFor(const FakeDrive &d) {
    RecorderSettings s;
    s.DevicePath = d.path();
    s.HealthCsvPath = HistoryOf(d);
    s.BaselineDate = QDate::currentDate();
    return s;
}

// A served drive sda, a fresh working directory and a recorder whose results are
// logged; destroyed in the reverse order, the recorder first.
struct Rig {
    explicit Rig(std::chrono::milliseconds tick, uint64_t erase = 1000)
        : drive(ServedDrive(bus, "sda", erase)), recorder(tick), settings(SettingsFor(drive)) {
        log.attach(recorder);
    }
    // Hands over the settings as they stand and starts the thread.
    void start() {
        recorder.SetSettings(settings);
        recorder.start();
    }
    void hand() { recorder.SetSettings(settings); }

    FakeDriveBus bus;
    FakeDrive &drive;
    WorkDir work;
    ResultLog log;
    HealthRecoder recorder;
    RecorderSettings settings;
};

}  // namespace

class TestHealthRecoder : public QObject {
    Q_OBJECT

private slots:
    void constructionValues() {
        HealthRecoder r;
        QVERIFY(!r.StopRequested && !r.EraseProgressActive);
        QVERIFY(!r.isRunning());
        const RecorderSettings s;
        QVERIFY(s.DevicePath.isEmpty() && s.HealthCsvPath.isEmpty() && s.BaselineDate.isNull());
        QVERIFY(!s.RecordingOn && !s.AlertsOn && s.CelsiusUnit);
    }

    // Recording on from the start: rows after sleeps 60, 121 and 182.
    void firstSampleAtPass61() {
        Rig rig(kFastTick);
        rig.settings.RecordingOn = true;
        rig.start();
        QTRY_VERIFY_WITH_TIMEOUT(rig.log.count("row") == 3, kWaitMs);
        QCOMPARE(rig.log.sleeps("row"), (QList<qint64>{60, 121, 182}));
        QCOMPARE(Rows(rig.settings.HealthCsvPath).size(), 3);
    }

    // A history that refuses every append is said at its first failure, not at every
    // sample; once a row has gone in, the next failure is said again.
    void failedAppendsSaidOnce() {
        Rig rig(kFastTick);
        rig.settings.RecordingOn = true;
        const QByteArray history = QFile::encodeName(rig.settings.HealthCsvPath);
        QCOMPARE(::mkdir(history.constData(), 0755), 0);  // no append goes into a directory
        rig.log.onRow = [history](int rows) {
            if (rows == 3) ::rmdir(history.constData());  // the fourth sample appends
            if (rows == 4) {
                ::unlink(history.constData());
                ::mkdir(history.constData(), 0755);
            }
        };
        rig.start();
        QTRY_VERIFY_WITH_TIMEOUT(rig.log.count("row") >= 7, kWaitMs);
        QCOMPARE(rig.log.sleeps("append failed"), (QList<qint64>{60, 304}));
        QCOMPARE(rig.log.args("append failed"),
                 QStringList({rig.settings.HealthCsvPath, rig.settings.HealthCsvPath}));
    }

    // Switched on at pass 10, recording starts no sample of its own and does not
    // restart the count: the first row still comes after sleep 60.
    void switchedOnLaterKeepsTheCount() {
        Rig rig(kFastTick);
        RecorderSettings on = rig.settings;
        on.RecordingOn = true;
        // The erase display steps once a pass from the first: its tenth step is pass 10.
        rig.log.onErase = [on](HealthRecoder &r, int percent) {
            if (percent == 100) r.SetSettings(on);
        };
        rig.recorder.EraseProgressActive = true;
        rig.start();
        QTRY_VERIFY_WITH_TIMEOUT(rig.log.count("row") == 2, kWaitMs);
        QCOMPARE(rig.log.sleeps("erase").last(), qint64(9));
        QCOMPARE(rig.log.sleeps("row"), (QList<qint64>{60, 121}));
        QCOMPARE(Rows(rig.settings.HealthCsvPath).size(), 2);
    }

    // Both switches off: no drive is read, yet the count restarts every 61 passes.
    void switchesOffStillCount() {
        Rig rig(kFastTick);
        FakeDriveBus &bus = rig.bus;
        const FakeDrive &d = rig.drive;
        ResultLog &log = rig.log;
        bus.clearCalls();

        // Switched on in a pass past the first sample time: the alert comes at the next
        // sample of the count that ran while off, not at once and not 60 passes later.
        RecorderSettings on = rig.settings;
        on.AlertsOn = true;
        on.UnderText = "100";
        std::atomic<qint64> switchedAt{-1};
        std::atomic<int> callsBefore{-1};
        log.onErase = [&, on](HealthRecoder &r, int percent) {
            if (percent != 10) return;
            callsBefore = CallsTo(bus, d.path());
            switchedAt = r.SleepsDone();
            r.SetSettings(on);
        };
        rig.start();
        QTRY_VERIFY_WITH_TIMEOUT(rig.recorder.SleepsDone() >= 70, kWaitMs);
        rig.recorder.EraseProgressActive = true;
        QTRY_VERIFY_WITH_TIMEOUT(log.count("alert") == 1, kWaitMs);
        QCOMPARE(callsBefore.load(), 0);
        QVERIFY(switchedAt >= 70);
        QCOMPARE(log.sleeps("alert").first(), FirstSampleAfter(switchedAt));
        QCOMPARE(log.args("alert"), QStringList{"Dut's Temperature is under 100(Current is 38)\n"});
        QCOMPARE(log.count("row"), 0);  // recording stayed off
        QVERIFY(!QFile::exists(rig.settings.HealthCsvPath));
    }

    // Ten steps one pass apart, 10 to 100; then the display stops at 100.
    void eraseDisplay() {
        ResultLog log;
        HealthRecoder recorder(kFastTick);
        log.attach(recorder);
        recorder.start();

        for (int run = 1; run <= 2; ++run) {
            recorder.EraseProgressActive = true;
            QTRY_VERIFY_WITH_TIMEOUT(!recorder.EraseProgressActive, kWaitMs);
            const std::vector<ResultLog::Entry> steps = log.of("erase");
            QCOMPARE(int(steps.size()), 10 * run);
            const ResultLog::Entry &first = steps[10 * (run - 1)];
            for (int i = 0; i < 10; ++i) {
                const ResultLog::Entry &step = steps[10 * (run - 1) + i];
                QCOMPARE(step.arg, QString::number(10 * (i + 1)));
                QCOMPARE(step.sleeps, first.sleeps + i);
            }
            const qint64 last = steps.back().sleeps;
            QTRY_VERIFY_WITH_TIMEOUT(recorder.SleepsDone() >= last + 5, kWaitMs);
            QCOMPARE(log.count("erase"), 10 * run);  // 100 stays the last
        }
    }

    // With an alert open nothing moves: no samples, no rows, no erase steps.
    void standsStillWhileAlertOpen() {
        Rig rig(kFastTick);
        ResultLog &log = rig.log;
        log.onAlert = [](HealthRecoder &r) { r.EraseProgressActive = true; };
        rig.settings.RecordingOn = rig.settings.AlertsOn = true;
        rig.settings.UnderText = "100";
        rig.start();

        QTRY_VERIFY_WITH_TIMEOUT(log.count("alert") == 1, kWaitMs);
        const int calls = CallsTo(rig.bus, rig.drive.path());
        QCOMPARE(rig.recorder.SleepsDone(), qint64(60));
        QTest::qWait(400);  // hundreds of ticks
        QCOMPARE(rig.recorder.SleepsDone(), qint64(60));
        QCOMPARE(log.count("row"), 1);
        QCOMPARE(log.count("erase"), 0);
        QCOMPARE(CallsTo(rig.bus, rig.drive.path()), calls);
        QCOMPARE(Rows(rig.settings.HealthCsvPath).size(), 1);

        rig.recorder.AlertClosed();
        QTRY_VERIFY_WITH_TIMEOUT(log.count("erase") == 10, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(log.count("alert") == 2, kWaitMs);
        QCOMPARE(log.sleeps("erase").first(), qint64(60));  // the pass of the alert
        QCOMPARE(log.sleeps("alert"), (QList<qint64>{60, 121}));
        QCOMPARE(log.count("row"), 2);
        QCOMPARE(Rows(rig.settings.HealthCsvPath).size(), 2);
        // Left open: the destructor ends the wait.
    }

    void stopsWithinASecond() {
        {
            HealthRecoder recorder;  // the program's own one-second tick
            recorder.start();
            QTest::qWait(100);
            recorder.RequestStop();
            QVERIFY(recorder.wait(1500));
        }
        FakeDriveBus bus;
        FakeDrive &d = ServedDrive(bus, "sda");
        RecorderSettings s = SettingsFor(d);
        s.AlertsOn = true;
        s.UnderText = "100";
        for (const bool flagOnly : {false, true}) {
            ResultLog log;
            HealthRecoder recorder(kFastTick);
            log.onAlert = [](HealthRecoder &r) { r.EraseProgressActive = true; };
            log.attach(recorder);
            recorder.SetSettings(s);
            recorder.start();
            QTRY_VERIFY_WITH_TIMEOUT(log.count("alert") == 1, kWaitMs);
            if (flagOnly)
                recorder.StopRequested = true;  // no wake-up: the wait looks once a second
            else
                recorder.RequestStop();
            QVERIFY(recorder.wait(flagOnly ? 2500 : 1000));
            QCOMPARE(log.count("erase"), 0);  // returned from the wait at once
        }
    }

    // Five results, queued to this thread, in the order they were made.
    void resultsQueuedInOrder() {
        FakeDriveBus bus;
        FakeDrive &d = ServedDrive(bus, "sda");
        WorkDir work;
        HealthRecoder recorder(kFastTick);
        RecorderSettings s = SettingsFor(d);
        s.RecordingOn = s.AlertsOn = true;
        s.BaselineDate = QDate::currentDate().addDays(-1);
        s.BaselineErase = "990";
        s.LifeYearText = "1";
        recorder.SetSettings(s);

        QObject gui;
        QStringList seen;
        auto queued = [&](auto signal, auto handler) {
            connect(&recorder, signal, &gui, handler, Qt::QueuedConnection);
        };
        queued(&HealthRecoder::RowRecorded, [&] { seen << "row"; });
        queued(&HealthRecoder::BaselineRollover,
               [&](const QString &p) { seen << "rollover " + p; });
        queued(&HealthRecoder::LifespanUpdate,
               [&](qint64 i) { seen << "lifespan " + QString::number(i); });
        queued(&HealthRecoder::AlertRaised, [&](const QString &text) {
            QCOMPARE(QThread::currentThread(), gui.thread());
            seen << "alert " + text;
            recorder.EraseProgressActive = true;
            recorder.AlertClosed();
        });
        queued(&HealthRecoder::EraseProgress, [&](int p) {
            seen << "erase " + QString::number(p);
            if (p == 100) recorder.RequestStop();
        });
        recorder.start();
        QTRY_VERIFY2_WITH_TIMEOUT(seen.contains("erase 100"), qPrintable(seen.join("|")), kWaitMs);
        QVERIFY(recorder.wait(2000));

        QStringList expected{"rollover " + d.path(), "row", "lifespan 10", "lifespan 10",
                             "alert Dut's Life is under 365 days(Current is 300days)\n"};
        for (int p = 10; p <= 100; p += 10) expected << "erase " + QString::number(p);
        QCOMPARE(seen.mid(0, expected.size()), expected);
        QVERIFY(Rows(s.HealthCsvPath).first().endsWith(",66.6667,1000"));
    }

    // One sample: what goes to the history, the rollover, the lifespan and the alert.
    void sample_data() {
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<qulonglong>("erase");
        QTest::addColumn<QString>("fault");    // "", "smart", "identify" or "all"
        QTest::addColumn<bool>("ownHistory");  // the page's file is this drive's
        QTest::addColumn<QDate>("baselineDate");
        QTest::addColumn<QString>("rowEnd");  // "" for no row
        QTest::addColumn<bool>("rollover");
        QTest::addColumn<QStringList>("lifespans");
        QTest::addColumn<QString>("alert");  // UnderText is 100

        const QDate today = QDate::currentDate();
        const QString cold = "Dut's Temperature is under 100(Current is 38)\n";
        const QString noSmart = "Dut's S.M.A.R.T. data could not be read\n";
        const QString noIdentify = "Dut's IDENTIFY data could not be read\n";
        QTest::newRow("a row on the baseline's day")
            << "S9FM02.1" << 1000ull << "" << true << today << ",66.6667,1000" << false
            << QStringList{"10"} << cold;
        QTest::newRow("negative health keeps its sign")
            << "S9FM02.1" << 3300ull << "" << true << today << ",-10,3300" << false
            << QStringList{"2310"} << cold;
        QTest::newRow("rollover: yesterday")
            << "S9FM02.1" << 1000ull << "" << true << today.addDays(-1) << ",66.6667,1000" << true
            << QStringList{"10"} << cold;
        QTest::newRow("rollover: a year ago today")
            << "S9FM02.1" << 1000ull << "" << true << today.addYears(-1) << ",66.6667,1000" << true
            << QStringList{"10"} << cold;
        QTest::newRow("rollover: no baseline date")
            << "S9FM02.1" << 1000ull << "" << true << QDate() << ",66.6667,1000" << true
            << QStringList{"10"} << cold;
        // Silicon Motion without attributes 167 and 168: 0 / 0.
        QTest::newRow("undefined health: no row, the baseline still rolls")
            << "Q0707A" << 0ull << "" << true << today.addDays(-1) << "" << true
            << QStringList{"-990"} << cold;
        QTest::newRow("SMART read fails")
            << "S9FM02.1" << 1000ull << "smart" << true << today.addDays(-1) << "" << false
            << QStringList{} << noSmart;
        QTest::newRow("IDENTIFY read fails")
            << "S9FM02.1" << 1000ull << "identify" << true << today.addDays(-1) << "" << false
            << QStringList{} << noIdentify;
        QTest::newRow("drive does not answer")
            << "S9FM02.1" << 1000ull << "all" << true << today.addDays(-1) << "" << false
            << QStringList{} << "Dut's IDENTIFY and S.M.A.R.T. data could not be read\n";
        QTest::newRow("the page names another drive's history")
            << "S9FM02.1" << 1000ull << "" << false << today.addDays(-1) << "" << false
            << QStringList{} << cold;
    }
    void sample() {
        QFETCH(QString, firmware);
        QFETCH(qulonglong, erase);
        QFETCH(QString, fault);
        QFETCH(bool, ownHistory);
        QFETCH(QDate, baselineDate);
        QFETCH(QString, rowEnd);
        QFETCH(bool, rollover);
        QFETCH(QStringList, lifespans);
        QFETCH(QString, alert);

        Rig rig(kFastTick, erase);
        FakeDrive &d = rig.drive.firmware(firmware);
        const QString history = rig.settings.HealthCsvPath;
        RecorderSettings &s = rig.settings;
        if (!ownHistory) s.HealthCsvPath = HistoryOf(ServedDrive(rig.bus, "sdb"));
        s.RecordingOn = s.AlertsOn = true;
        s.BaselineDate = baselineDate;
        s.BaselineErase = "990";
        s.UnderText = "100";
        if (!fault.isEmpty()) {
            d.refusesCommands();
            if (fault == "smart") d.faultCommand = ata::kCmdSmart;
            if (fault == "identify") d.faultTimes = 2;  // IDENTIFY DEVICE, then PACKET DEVICE
        }

        ResultLog &log = rig.log;
        log.markSampleEnd = true;
        log.onAlert = [](HealthRecoder &r) { r.AlertClosed(); };
        rig.start();
        QTRY_VERIFY_WITH_TIMEOUT(log.count("erase") >= 1, kWaitMs);
        rig.recorder.RequestStop();
        QVERIFY(rig.recorder.wait(1000));

        const std::vector<ResultLog::Entry> all = log.entries();
        QStringList firstSample;
        for (const ResultLog::Entry &e : all) {
            if (e.name == "erase") break;
            firstSample << e.name;
        }
        QStringList expected;
        if (rollover) expected << "rollover";
        expected << "row";
        for (int i = 0; i < lifespans.size(); ++i) expected << "lifespan";
        expected << "alert";
        QCOMPARE(firstSample, expected);
        if (rollover) QCOMPARE(log.args("rollover").first(), d.path());
        QCOMPARE(log.args("lifespan").mid(0, lifespans.size()), lifespans);
        QCOMPARE(log.args("alert").first(), alert);

        const QList<QByteArray> rows = Rows(history);
        if (rowEnd.isEmpty()) {
            QVERIFY(!QFile::exists(history));
        } else {
            QVERIFY(!rows.isEmpty());
            QVERIFY2(rows.first().endsWith(rowEnd.toLatin1()), rows.first().constData());
            const QString when = QLocale::c().toString(QDate::currentDate(), "yyyy,MM,dd,");
            QVERIFY(rows.first().startsWith(when.toLatin1()));
        }
        if (!ownHistory) QVERIFY(!QFile::exists(s.HealthCsvPath));
    }

    void fahrenheitWithoutTemperatureAttribute() {
        FakeDriveBus bus;
        FakeDrive &d = bus.addDrive("sda").model("ZPK0512GB").serial("X").firmware("S9FM02.1");
        ResultLog log;
        HealthRecoder recorder(kFastTick);
        log.attach(recorder);
        RecorderSettings s = SettingsFor(d);
        s.AlertsOn = true;
        s.CelsiusUnit = false;
        s.UnderText = "40";
        recorder.SetSettings(s);
        recorder.start();
        QTRY_VERIFY_WITH_TIMEOUT(log.count("alert") == 1, kWaitMs);
        QCOMPARE(log.args("alert").first(),
                 QString("Dut's Temperature is under 40(Current is 32)\n"));
    }

    // The free capacity comes from the partitions of the sampled drive.
    void capacityOfTheSampledDrive() {
        Rig rig(kFastTick);
        const FakeDrive &d = rig.drive;
        QProcess sfdisk;
        sfdisk.start("sfdisk", {"-q", "--no-reread", "--no-tell-kernel", d.path()});
        QVERIFY(sfdisk.waitForStarted());
        sfdisk.write("label: gpt\n,8M\n,8M\n");
        sfdisk.closeWriteChannel();
        QVERIFY(sfdisk.waitForFinished());
        QCOMPARE(sfdisk.exitCode(), 0);
        rig.bus.setMountTable(d.path() + "2 " + QDir::tempPath() + " ext4 rw 0 0\n");
        const uint64_t freeGiB = MountedFreeCapacity(d.pathBytes()) / (1024 * 1024);
        QVERIFY(freeGiB < 1000000);

        rig.settings.AlertsOn = true;
        rig.settings.CapacityText = "1000000";
        rig.start();
        QTRY_VERIFY_WITH_TIMEOUT(rig.log.count("alert") == 1, kWaitMs);
        const QString text = rig.log.args("alert").first();
        QRegularExpression line(
            "^Dut's Free Capacity is under 1000000GB\\(Current is (\\d+)GB\\)\n$");
        const QRegularExpressionMatch m = line.match(text);
        QVERIFY2(m.hasMatch(), qPrintable(text));
        const qlonglong shown = m.captured(1).toLongLong();
        QVERIFY(qAbs(shown - qlonglong(freeGiB)) <= 1);  // others may write meanwhile
    }

    // The drive whose erase commands run is not read; once they end, it is again.
    void erasingDriveIsNotSampled() {
        FakeDriveBus bus;
        FakeDrive &a = ServedDrive(bus, "sda");
        FakeDrive &b = ServedDrive(bus, "sdb");
        WorkDir work;
        ResultLog logA, logB;
        HealthRecoder recorderA(kFastTick), recorderB(kFastTick);
        logA.attach(recorderA);
        logB.attach(recorderB);
        RecorderSettings sa = SettingsFor(a), sb = SettingsFor(b);
        sa.RecordingOn = sb.RecordingOn = true;
        sb.ErasingDevicePath = b.path();
        bus.clearCalls();
        recorderA.SetSettings(sa);
        recorderB.SetSettings(sb);
        recorderA.start();
        recorderB.start();

        // By A's third sample B has passed its own first one.
        QTRY_VERIFY_WITH_TIMEOUT(logA.count("row") == 3, kWaitMs);
        QCOMPARE(CallsTo(bus, b.path()), 0);
        QCOMPARE(int(logB.entries().size()), 0);
        sb.ErasingDevicePath.clear();
        recorderB.SetSettings(sb);
        QTRY_VERIFY_WITH_TIMEOUT(logB.count("row") == 1, kWaitMs);
        QCOMPARE(Rows(sb.HealthCsvPath).size(), 1);
    }

    // The page and the recorder append to one history at once.
    void twoWritersOneHistory() {
        constexpr int kRowsEach = 10000;
        Rig rig(0ms);
        HealthRecoder &recorder = rig.recorder;
        std::atomic<int> recorded{0};
        connect(&recorder, &HealthRecoder::RowRecorded, [&] {
            if (++recorded == kRowsEach) recorder.RequestStop();
        });
        const RecorderSettings &s = rig.settings;
        rig.settings.RecordingOn = true;
        rig.start();
        std::thread page([&] {
            for (int i = 0; i < kRowsEach; ++i)
                AppendHistoryRow(s.HealthCsvPath,
                                 HistoryRow(QDateTime::currentDateTime(), "0", "3300"));
        });
        page.join();
        QVERIFY(recorder.wait(120000));
        QCOMPARE(recorded.load(), kRowsEach);

        const QByteArray content = Contents(s.HealthCsvPath);
        QVERIFY(content.startsWith(kHistoryHeader));
        QVERIFY(content.endsWith('\n'));
        QCOMPARE(content.count("Year"), 1);
        const QRegularExpression row(
            "^\\d{4},\\d{2},\\d{2},\\d{2}:\\d{2},(66\\.6667,1000|0,3300)$");
        int fromRecorder = 0, fromPage = 0;
        for (const QByteArray &line : Rows(s.HealthCsvPath)) {
            const QRegularExpressionMatch m = row.match(QString::fromLatin1(line));
            QVERIFY2(m.hasMatch(), line.constData());
            ++(m.captured(1) == "0,3300" ? fromPage : fromRecorder);
        }
        QCOMPARE(fromRecorder, kRowsEach);
        QCOMPARE(fromPage, kRowsEach);
    }
};

QTEST_GUILESS_MAIN(TestHealthRecoder)
#include "test_healthrecoder.moc"
