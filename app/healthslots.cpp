// The health page's recording switch, history export and chart period.
#include <QCheckBox>
#include <QFileInfo>

#include "currentdevice.h"
#include "diskinfomenu.h"
#include "drivefiles.h"
#include "drivereads.h"
#include "healthmenu.h"
#include "mainwindow.h"
#include "painterwidget.h"
#include "plainfile.h"
#include "tablecsv.h"

namespace {

// The chosen drive becomes the disk page's current one.
QByteArray TakeCurrentDevice() {
    gDiskInfoMenu->CurrentDevicePath = SelectedDevicePath(*gDiskInfoMenu);
    return gDiskInfoMenu->CurrentDevicePath.toLocal8Bit();
}

// A byte-for-byte copy of the drive's history; nothing when it has none. The target,
// confirmed in the dialog, is replaced whole.
void ExportHistory(const QString &history, const QString &target) {
    // Onto itself there is nothing to copy, and rewriting could lose a row appended meanwhile.
    const QString source = QFileInfo(history).canonicalFilePath();
    if (!source.isEmpty() && source == QFileInfo(target).canonicalFilePath()) return;
    QByteArray content;
    if (ReadPlainFile(history, &content)) WritePlainFile(target, content);
}

}  // namespace

void MainWindow::HealthFile() {
    if (gHealthMenu->RecordingBox->isChecked()) {
        const QString target = AskCSVFileName(this, QStringLiteral("./Health.csv"));
        if (!target.isEmpty()) {
            QByteArray path = TakeCurrentDevice();
            const auto identify = GetIdentifyData(path.constData());
            ExportHistory(GetHealthFileNames(identify.get()).history, target);
        }
    }
    SyncRecorder();
}

void MainWindow::HealthCeck(bool) {
    gHealthMenu->HistoryChart->repaint();
    QByteArray path = TakeCurrentDevice();
    gHealthMenu->HealthIni_WriteRead(true, path.data());
    gHealthMenu->CSVSave();
    SyncRecorder();
}

void MainWindow::readTables(int) {
    if (gHealthMenu->RecordingBox->isChecked()) gHealthMenu->HistoryChart->repaint();
    SyncRecorder();
}
