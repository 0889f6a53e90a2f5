// The health-status page: health figure, colour and bar, power-on hours, power cycles,
// erase count, lifespan estimate, the history chart and the recording switch, and the
// drive's health history and baseline files.
#pragma once

#include <QDate>
#include <QRect>
#include <QString>
#include <cstdint>

class PainterWidget;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

class HealthMenu {
public:
    // Builds the page inside parent (760 x 445), which owns the widgets. No connections.
    explicit HealthMenu(QWidget *parent);
    // One page per window; its widgets belong to the parent.
    HealthMenu(const HealthMenu &) = delete;
    HealthMenu &operator=(const HealthMenu &) = delete;

    // Shows the figures of the drive at path, or covers the page for other drives; then
    // loads the drive's health INI.
    void Refrash(char *path);
    void SetVaule(unsigned long powerOnHours, unsigned long powerCycles, unsigned long erase,
                  double health);
    // Shows the lifespan for an erase-count increase since the baseline; its days.
    int SetlifeDay(qint64 increase);

    // Names the drive's files (HealthCsvPath, HealthIniPath) and writes the INI from RecordingBox,
    // today and the drive's erase count, or reads it into RecordingBox and the baseline.
    // True when a file was written or read.
    bool HealthIni_WriteRead(bool write, char *path);
    // Appends the row the page shows to HealthCsvPath, then repaints the chart. A row
    // that could not be written is said in an alert box.
    void CSVSave();

    QString PrintIdentify(unsigned char *buf, int nwords);
    uint64_t GetSMARTValue(unsigned char *buf, unsigned char id, int offset, int width);

    QLabel *HealthLabel = nullptr;
    QLabel *PowerOnHoursLabel = nullptr;
    QLabel *PowerCycleLabel = nullptr;
    QLabel *EraseCountLabel = nullptr;
    QProgressBar *HealthBar = nullptr;
    QLabel *LifeYearsLabel = nullptr;
    QLabel *LifeDaysLabel = nullptr;
    PainterWidget *HistoryChart = nullptr;
    QWidget *NotSupportedOverlay = nullptr;
    QComboBox *DisplayByCombo = nullptr;
    QCheckBox *RecordingBox = nullptr;
    QPushButton *HealthExportButton = nullptr;
    QDate BaselineDate;
    QString BaselineErase;
    QString HealthCsvPath;
    QString HealthIniPath;  // the INI of the drive HealthCsvPath belongs to

private:
    QRect HealthLabelBox;  // HealthLabel as sized to its sample text
};
