// The secure erase button.
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QtDebug>

#include "diskinfomenu.h"
#include "erasecommands.h"
#include "mainwindow.h"
#include "toolsmenu.h"

namespace {

// The DevicePathList entry at DeviceCombo's current index; empty when it names none.
QString SelectedDevicePath(const DiskInfoMenu &page) {
    const int index = page.DeviceCombo->currentIndex();
    return index >= 0 && index < page.DevicePathList.size() ? page.DevicePathList.at(index)
                                                            : QString();
}

// The tools page covers the panel with its notice for drives it does not serve; the
// button under it can still be reached, and is refused.
bool ToolsNoticeShown() {
    return !gTools || !gTools->NotSupportedOverlay->isHidden();
}

// A message box wraps any line wider than about 500 pixels; a row as wide as the widest
// line, beside the icon's column, keeps the question's three lines whole.
void KeepLinesWhole(QMessageBox &box) {
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid) return;
    const QFontMetrics metrics(box.font());
    int widest = 0;
    for (const QString &line : box.text().split('\n'))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    const int margins = 4 * metrics.averageCharWidth();
    grid->addItem(new QSpacerItem(widest + box.iconPixmap().width() + margins, 0,
                                  QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

// The frozen check and the operator's confirmation; the GUI thread waits in both.
bool ConfirmErase(const QString &devicePath, QWidget *window) {
    if (!ReportsNotFrozen(RunFrozenCheck(devicePath))) {
        QMessageBox frozen(QMessageBox::NoIcon, EraseSequence::kBoxTitle, "Disk is Frozen");
        frozen.exec();
        return false;
    }
    qDebug().noquote() << kNotFrozenMarker;
    QMessageBox question(QMessageBox::Question, "Warning",
                         "Running the Secure Erase Command will permanently delete all the data\n"
                         "on your drive. Make sure anything you want to keep is backed up\n"
                         "before you proceed. Continue?",
                         QMessageBox::Yes | QMessageBox::No, window);
    question.setDefaultButton(QMessageBox::No);  // Enter alone never wipes a drive
    KeepLinesWhole(question);
    return question.exec() == QMessageBox::Yes;
}

}  // namespace

void MainWindow::ToolsEraseStart() {
    if (!Recorder.EraseProgressActive && !Erase.Exists() && !ToolsNoticeShown()) {
        const QString devicePath = SelectedDevicePath(*gDiskInfoMenu);
        gDiskInfoMenu->CurrentDevicePath = devicePath;
        if (ConfirmErase(devicePath, this)) {
            Recorder.EraseProgressActive = true;
            Erase.Start(devicePath);
        }
    }
    SyncRecorder();
}
