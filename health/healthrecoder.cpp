#include "healthrecoder.h"

#include <QDateTime>

#include "alertcheck.h"
#include "drivefiles.h"
#include "drivereads.h"
#include "filefailure.h"
#include "healthrules.h"
#include "partitions.h"
#include "plainfile.h"

namespace {

constexpr unsigned char kTemperatureAttribute = 194;
constexpr int kRawByte0 = 5;
// The tick count at which a pass samples: the first sample comes on pass 61, then
// every 61st pass.
constexpr int kSamplePass = 60;
constexpr int kEraseSteps = 10;
constexpr int kPercentPerEraseStep = 10;
// The alert wait looks at StopRequested at least this often, whoever set it.
constexpr std::chrono::seconds kStopPoll(1);

std::atomic<std::chrono::milliseconds::rep> gDefaultTickMs{1000};

}  // namespace

std::chrono::milliseconds HealthRecoder::DefaultTick() {
    return std::chrono::milliseconds(gDefaultTickMs.load());
}

void HealthRecoder::SetDefaultTick(std::chrono::milliseconds tick) {
    gDefaultTickMs = tick.count();
}

HealthRecoder::HealthRecoder(std::chrono::milliseconds tick) : tick_(tick) {}

HealthRecoder::~HealthRecoder() {
    RequestStop();  // harmless when the thread is not running
    wait();
    // run() leaves through waitLock_; taking it once more orders its last steps before
    // the members go, also for race checkers that cannot see into QThread::wait.
    std::lock_guard<std::mutex> lock(waitLock_);
}

void HealthRecoder::SetSettings(const RecorderSettings &settings) {
    RecorderSettings copy = settings;  // copied outside the lock
    std::lock_guard<std::mutex> lock(settingsLock_);
    std::swap(settings_, copy);
}

RecorderSettings HealthRecoder::Settings() const {
    std::lock_guard<std::mutex> lock(settingsLock_);
    return settings_;
}

void HealthRecoder::AlertClosed() {
    std::lock_guard<std::mutex> lock(waitLock_);
    alertOpen_ = false;
    wake_.notify_all();
}

void HealthRecoder::RequestStop() {
    std::lock_guard<std::mutex> lock(waitLock_);
    StopRequested = true;
    wake_.notify_all();
}

void HealthRecoder::run() {
    int pass = 0;
    int eraseStep = 0;
    for (;;) {
        if (pass == kSamplePass) {
            pass = 0;
            const RecorderSettings settings = Settings();
            if ((settings.RecordingOn || settings.AlertsOn) && !Sample(settings)) return;
        } else {
            ++pass;
        }
        if (EraseProgressActive) {
            ++eraseStep;
            emit EraseProgress(kPercentPerEraseStep * eraseStep);
            if (eraseStep >= kEraseSteps) {
                EraseProgressActive = false;
                eraseStep = 0;
            }
        }
        if (!SleepOneTick()) return;
    }
}

bool HealthRecoder::SleepOneTick() {
    // Only a stop cuts the sleep short, so that erase steps stay a tick apart.
    const auto until = std::chrono::steady_clock::now() + tick_;
    std::unique_lock<std::mutex> lock(waitLock_);
    while (!StopRequested && std::chrono::steady_clock::now() < until)
        wake_.wait_until(lock, until);
    ++sleepsDone_;
    return !StopRequested;
}

bool HealthRecoder::WaitForAlert(const QString &text) {
    {
        // Open before the signal leaves, so that an early AlertClosed is not lost.
        std::lock_guard<std::mutex> lock(waitLock_);
        alertOpen_ = true;
    }
    emit AlertRaised(text);
    std::unique_lock<std::mutex> lock(waitLock_);
    while (alertOpen_ && !StopRequested) wake_.wait_for(lock, kStopPoll);
    alertOpen_ = false;
    return !StopRequested;
}

bool HealthRecoder::Sample(const RecorderSettings &s) {
    // Nothing selected, or a drive under secure erase: nothing to read.
    if (s.DevicePath.isEmpty() || s.DevicePath == s.ErasingDevicePath) return true;

    const QByteArray path = s.DevicePath.toLocal8Bit();
    const std::unique_ptr<IdentifyData> identify = GetIdentifyData(path.constData());
    const std::unique_ptr<SMARTData> smart = GetSMARTData(path.constData());

    SampleReading reading;
    reading.identifyRead = identify != nullptr;
    reading.smartRead = smart != nullptr;
    const WearFigures wear = GetWearFigures(smart.get(), FirmwareRevision(identify.get()));
    if (reading.readable()) {
        const int celsius =
            static_cast<int>(GetSMARTValue(*smart, kTemperatureAttribute, kRawByte0, 1));
        reading.temperature = TemperatureInUnit(celsius, s.CelsiusUnit);
        reading.health = wear.health;
    }
    // The files the page named belong to this drive only if the drive just read gives
    // the same name: after a re-listing or a swap at the same node they may not.
    const bool ownFiles =
        reading.readable() && GetHealthFileNames(identify.get()).history == s.HealthCsvPath;
    reading.ownBaseline = ownFiles && !s.BaselineErase.isEmpty();
    if (reading.ownBaseline) reading.increase = EraseIncrease(wear.erase, s.BaselineErase);

    if (s.RecordingOn) {
        if (ownFiles) {
            const QDateTime now = QDateTime::currentDateTime();
            // An undefined health has no figure to record.
            if (IsHealthDefined(wear.health)) {
                if (AppendHistoryRow(s.HealthCsvPath, HistoryRow(now, HealthNumberText(wear.health),
                                                                 QString::number(wear.erase))))
                    appendFailures_.Succeeded();
                else if (appendFailures_.IsNews(s.HealthCsvPath))
                    emit AppendFailed(s.HealthCsvPath, LastFileFailure());  // this thread's reason
            }
            if (s.BaselineDate != now.date()) emit BaselineRollover(s.DevicePath);
        }
        emit RowRecorded();
        if (reading.ownBaseline) emit LifespanUpdate(reading.increase);
    }

    if (s.AlertsOn) {
        if (!s.CapacityText.isEmpty())
            reading.freeCapacityKiB = MountedFreeCapacity(path.constData());
        const AlertCheck check = CheckAlerts(s, reading);
        if (check.lifeChecked) emit LifespanUpdate(reading.increase);
        if (!check.text.isEmpty()) return WaitForAlert(check.text);
    }
    return true;
}
