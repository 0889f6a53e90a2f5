// The recorder thread: samples the selected drive about once a minute, appends to its
// health history, raises alerts and times the erase progress display. It touches no
// widget: settings come in as a copy, results go out as queued signals.
#pragma once

#include <QDate>
#include <QString>
#include <QThread>
#include <atomic>

// What the recorder works on: owned copies of what the pages show.
struct RecorderSettings {
    QString DevicePath;
    QString HealthCsvPath;
    QDate BaselineDate;
    QString BaselineErase;
    bool RecordingOn = false;
    bool AlertsOn = false;
    bool CelsiusUnit = true;
    QString AboveText;
    QString UnderText;
    QString CapacityText;
    QString HealthText;
    QString LifeYearText;
    QString LifeDayText;
    QString RefreshText;
    QString RefreshUnitText;
};

class HealthRecoder : public QThread {
    Q_OBJECT

public:
    HealthRecoder();
    ~HealthRecoder() override;

    // GUI thread: replaces the settings copy.
    void SetSettings(const RecorderSettings &settings);
    // GUI thread: the operator has closed the alert box the recorder raised.
    void AlertClosed();
    // Sets StopRequested and wakes a pending alert wait.
    void RequestStop();

    std::atomic<bool> StopRequested{false};
    std::atomic<bool> EraseProgressActive{false};

signals:
    void RowRecorded();
    void BaselineRollover(const QString &devicePath);
    void LifespanUpdate(qint64 increase);
    void AlertRaised(const QString &text);
    void EraseProgress(int percent);

protected:
    void run() override;
};
