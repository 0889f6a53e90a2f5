// The health page's recording switch, history export and chart period.
#include <QCheckBox>

#include "diskinfomenu.h"
#include "drivefiles.h"
#include "drivereads.h"
#include "filealert.h"
#include "healthmenu.h"
#include "mainwindow.h"
#include "ownfile.h"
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
            const QString history = GetHealthFileNames(identify.get()).history;
            // A drive without a history has nothing to export, which is no failure.
            if (!IsOwnRegularFile(history)) return;
            // A byte-for-byte copy, piece by piece. The target, confirmed in the dialog, is
            // replaced whole. Onto the history itself (by any name) nothing is copied: that
            // could lose a row appended meanwhile.
            if (!CopyPlainFile(history, target))
                ReportFileFailure(QStringLiteral("export the health history to"), target);
        }
    }
}

void MainWindow::HealthCeck(bool) {
    const HandOverScope handOver(this);
    gHealthMenu->HistoryChart->repaint();
    QByteArray path = TakeCurrentPath().toLocal8Bit();
    // A failed save is said, and the row is still tried.
    if (!gHealthMenu->HealthIni_WriteRead(true, path.data()))
        ReportFileFailure(QString::fromLatin1(kSaveHealthSettings), gHealthMenu->HealthIniPath);
    gHealthMenu->CSVSave();
}

void MainWindow::readTables(int) {
    const HandOverScope handOver(this);
    if (gHealthMenu->RecordingBox->isChecked()) gHealthMenu->HistoryChart->repaint();
}
