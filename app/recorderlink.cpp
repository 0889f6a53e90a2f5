// The recorder and the pages: the settings handed over, the results shown.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

#include "currentdevice.h"
#include "diskinfomenu.h"
#include "filealert.h"
#include "healthmenu.h"
#include "mainwindow.h"
#include "painterwidget.h"
#include "toolsmenu.h"
#include "windowspacer.h"

RecorderSettings MainWindow::CurrentRecorderSettings() const {
    RecorderSettings s;
    s.DevicePath = SelectedDevicePath(*gDiskInfoMenu);
    s.HealthCsvPath = gHealthMenu->HealthCsvPath;
    s.BaselineDate = gHealthMenu->BaselineDate;
    s.BaselineErase = gHealthMenu->BaselineErase;
    s.RecordingOn = gHealthMenu->RecordingBox->isChecked();
    s.AlertsOn = gTools->EnableAlertBox->isChecked();
    s.CelsiusUnit = gTools->CelsiusUnit;
    s.AboveText = gTools->AboveEdit->text();
    s.UnderText = gTools->UnderEdit->text();
    s.CapacityText = gTools->CapacityEdit->text();
    s.HealthText = gTools->HealthEdit->text();
    s.LifeYearText = gTools->LifeYearEdit->text();
    s.LifeDayText = gTools->LifeDayEdit->text();
    s.RefreshText = gTools->RefreshEdit->text();
    s.RefreshUnitText = gTools->RefreshUnitCombo->currentText();
    s.ErasingDevicePath = Erase.DevicePath();
    return s;
}

void MainWindow::SyncRecorder() {
    if (HandOverHold > 0) return;  // the outermost slot's end hands over
    Recorder.SetSettings(CurrentRecorderSettings());
}

void MainWindow::ConnectRecorder() {
    // What the recorder must learn of as soon as it changes, saved or not.
    connect(gHealthMenu->RecordingBox, &QCheckBox::toggled, this, &MainWindow::SyncRecorder);
    connect(gTools->EnableAlertBox, &QCheckBox::toggled, this, &MainWindow::SyncRecorder);
    for (QLineEdit *edit : {gTools->AboveEdit, gTools->UnderEdit, gTools->CapacityEdit,
                            gTools->HealthEdit, gTools->LifeYearEdit, gTools->LifeDayEdit,
                            gTools->RefreshEdit})
        connect(edit, &QLineEdit::textChanged, this, &MainWindow::SyncRecorder);
    connect(gTools->RefreshUnitCombo, &QComboBox::currentTextChanged, this,
            &MainWindow::SyncRecorder);
    // The drive of an erase is sampled again once its commands are over.
    connect(&Erase, &EraseSequence::CommandsEnded, this, &MainWindow::SyncRecorder);

    // The recorder's results, in the order it made them.
    connect(
        &Recorder, &HealthRecoder::RowRecorded, this, [] { gHealthMenu->HistoryChart->repaint(); },
        Qt::QueuedConnection);
    connect(
        &Recorder, &HealthRecoder::BaselineRollover, this,
        [this, failures = RepeatedFailureFilter()](const QString &devicePath) mutable {
            // A request for a drive no longer selected would name the wrong files.
            if (devicePath != SelectedDevicePath(*gDiskInfoMenu)) return;
            const HandOverScope handOver(this);
            QByteArray path = devicePath.toLocal8Bit();
            // Read back what was written, so the page and the recorder hold today's
            // baseline and the next sample does not roll over again. A save that keeps
            // failing is asked for at every sample: it is said once.
            if (gHealthMenu->HealthIni_WriteRead(true, path.data())) {
                failures.Succeeded();
                gHealthMenu->HealthIni_WriteRead(false, path.data());
            } else if (failures.IsNews(gHealthMenu->HealthIniPath)) {
                ReportFileFailure(QString::fromLatin1(kSaveHealthSettings),
                                  gHealthMenu->HealthIniPath);
            }
        },
        Qt::QueuedConnection);
    connect(
        &Recorder, &HealthRecoder::AppendFailed, this,
        [](const QString &history, const QString &reason) {
            ShowFileFailure(QString::fromLatin1(kAddHistoryRow), history, reason);
        },
        Qt::QueuedConnection);
    connect(
        &Recorder, &HealthRecoder::LifespanUpdate, this,
        [](qint64 increase) { gHealthMenu->SetlifeDay(increase); }, Qt::QueuedConnection);
    connect(
        &Recorder, &HealthRecoder::AlertRaised, this,
        [this](const QString &text) {
            ShowAlertBox(text, QStringLiteral("Alert"));
            Recorder.AlertClosed();
        },
        Qt::QueuedConnection);
    connect(
        &Recorder, &HealthRecoder::EraseProgress, this,
        [](int percent) {
            gTools->EraseProgressBar->setValue(percent);
            gTools->ErasePercentLabel->setText(QString::number(percent));
        },
        Qt::QueuedConnection);
}
