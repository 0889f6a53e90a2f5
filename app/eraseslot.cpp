// The secure erase button.
#include <QComboBox>
#include <QMessageBox>
#include <QtDebug>

#include "diskinfomenu.h"
#include "erasecommands.h"
#include "mainwindow.h"

namespace {

// The DevicePathList entry at DeviceCombo's current index; empty when it names none.
QString SelectedDevicePath(const DiskInfoMenu &page) {
    const int index = page.DeviceCombo->currentIndex();
    return index >= 0 && index < page.DevicePathList.size() ? page.DevicePathList.at(index)
                                                            : QString();
}

// The frozen check and the operator's confirmation; the GUI thread waits in both.
bool ConfirmErase(const QString &devicePath, QWidget *window) {
    if (!ReportsNotFrozen(RunFrozenCheck(devicePath))) {
        QMessageBox frozen(QMessageBox::NoIcon, EraseSequence::kBoxTitle, "Disk is Frozen");
        frozen.exec();
        return false;
    }
    qDebug().noquote() << kNotFrozenMarker;
    // No is the default: Enter alone never wipes a drive.
    const auto answer = QMessageBox::question(
        window, "Warning",
        "Running the Secure Erase Command will permanently delete all the data\n"
        "on your drive. Make sure anything you want to keep is backed up\n"
        "before you proceed. Continue?",
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

}  // namespace

void MainWindow::ToolsEraseStart() {
    if (!Recorder.EraseProgressActive && !Erase.Exists()) {
        const QString devicePath = SelectedDevicePath(*gDiskInfoMenu);
        gDiskInfoMenu->CurrentDevicePath = devicePath;
        if (ConfirmErase(devicePath, this)) {
            Recorder.EraseProgressActive = true;
            Erase.Start(devicePath);
        }
    }
    SyncRecorder();
}
