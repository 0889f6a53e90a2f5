// The health page's recording switch, history export and chart period.
#include <QCheckBox>
#include <QFileInfo>

#include "diskinfomenu.h"
#include "drivefiles.h"
#include "drivereads.h"
#include "healthmenu.h"
#include "mainwindow.h"
#include "painterwidget.h"
#include "plainfile.h"
#include "tablecsv.h"

namespace {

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
    const HandOverScope handOver(this);
    if (gHealthMenu->RecordingBox->isChecked()) {
        const QString target = AskCSVFileName(this, QStringLiteral("./Health.csv"));
        if (!target.isEmpty()) {
            QByteArray path = TakeCurrentPath().toLocal8Bit();
            const auto identify = GetIdentifyData(path.constData());
            ExportHistory(GetHealthFileNames(identify.get()).history, target);
        }
    }
}

void MainWindow::HealthCeck(bool) {
    const HandOverScope handOver(this);
    gHealthMenu->HistoryChart->repaint();
    QByteArray path = TakeCurrentPath().toLocal8Bit();
    gHealthMenu->HealthIni_WriteRead(true, path.data());
    gHealthMenu->CSVSave();
}

void MainWindow::readTables(int) {
    const HandOverScope handOver(this);
    if (gHealthMenu->RecordingBox->isChecked()) gHealthMenu->HistoryChart->repaint();
}
