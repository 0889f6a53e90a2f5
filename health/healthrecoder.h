// The recorder thread: samples the selected drive about once a minute, appends to its
// health history, raises alerts and times the erase progress display. It touches no
// widget: settings come in as a copy, results go out as signals, which the GUI thread
// receives through queued connections in the order they were made.
#pragma once

#include <QString>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "filealert.h"
#include "recordersettings.h"

class HealthRecoder : public QThread {
    Q_OBJECT

public:
    // tick: the length of one pass's sleep; the program always uses one second.
    explicit HealthRecoder(std::chrono::milliseconds tick = DefaultTick());

    // One second. Tests of the whole window shorten it before the window is built.
    static std::chrono::milliseconds DefaultTick();
    static void SetDefaultTick(std::chrono::milliseconds tick);
    ~HealthRecoder() override;

    // GUI thread: replaces the settings copy.
    void SetSettings(const RecorderSettings &settings);
    // The settings copy as it stands.
    RecorderSettings Settings() const;
    // GUI thread: the operator has closed the alert box the recorder raised.
    void AlertClosed();
    // Sets StopRequested and wakes a pending alert wait (and the pass's sleep).
    void RequestStop();
    // The passes' sleeps run() has finished. Read by tests, which count passes with it
    // (a result sent from a pass sees the sleeps before that pass).
    qint64 SleepsDone() const { return sleepsDone_; }

    std::atomic<bool> StopRequested{false};
    std::atomic<bool> EraseProgressActive{false};

signals:
    void RowRecorded();
    void BaselineRollover(const QString &devicePath);
    void LifespanUpdate(qint64 increase);
    void AlertRaised(const QString &text);
    // A row was not added to the history at path, for reason (empty when unknown). Sent
    // for the first failure after a success only, not for every sample.
    void AppendFailed(const QString &path, const QString &reason);
    void EraseProgress(int percent);

protected:
    void run() override;

private:
    // False when a stop ended an alert wait: run() returns at once.
    bool Sample(const RecorderSettings &settings);
    // Raises the alert and stands still until it is closed or a stop is requested.
    bool WaitForAlert(const QString &text);
    // The pass's sleep, then the stop test: false when a stop was requested.
    bool SleepOneTick();

    const std::chrono::milliseconds tick_;
    std::atomic<qint64> sleepsDone_{0};

    mutable std::mutex settingsLock_;
    RecorderSettings settings_;

    // The alert wait and the pass's sleep; AlertClosed and RequestStop wake it.
    std::mutex waitLock_;
    std::condition_variable wake_;
    bool alertOpen_ = false;

    RepeatedFailureFilter appendFailures_;  // the recorder thread's own
};
