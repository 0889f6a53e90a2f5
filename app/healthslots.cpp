// The health page's recording switch, history export and chart period.
#include <QCheckBox>

#include "diskinfomenu.h"
#include "drivefiles.h"
#include "drivereads.h"
#include "healthmenu.h"
#include "mainwindow.h"
#include "painterwidget.h"
#include "plainfile.h"
#include "tablecsv.h"

void MainWindow::HealthFile() {
    const HandOverScope handOver(this);
    if (gHealthMenu->RecordingBox->isChecked()) {
        const QString target = AskCSVFileName(this, QStringLiteral("./Health.csv"));
        if (!target.isEmpty()) {
            QByteArray path = TakeCurrentPath().toLocal8Bit();
            const auto identify = GetIdentifyData(path.constData());
            // A byte-for-byte copy, piece by piece; nothing when the drive has no history.
            // The target, confirmed in the dialog, is replaced whole. Onto the history
            // itself (by any name) nothing is copied: that could lose a row appended meanwhile.
            CopyPlainFile(GetHealthFileNames(identify.get()).history, target);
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
