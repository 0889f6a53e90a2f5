// The tools page's lock, save and temperature unit.
#include <QPushButton>

#include "filealert.h"
#include "mainwindow.h"
#include "toolsmenu.h"

namespace {

// Edit and Save images for the state, then the lock itself.
void SetToolsLocked(bool locked) {
    gTools->EditButton->setIcon(
        QIcon(QPixmap(locked ? ":/image/image/Tools/button_edit.png"
                             : ":/image/image/Tools/button_edit_invalid.png")));
    gTools->SaveButton->setIcon(QIcon(QPixmap(locked ? ":/image/image/Tools/button_save_invalid.png"
                                                     : ":/image/image/Tools/button_save.png")));
    gTools->Lock(locked);
}

}  // namespace

void MainWindow::ToolsEdit() {
    const HandOverScope handOver(this);
    SetToolsLocked(false);
}

// Locks and saves. A settings file that could not be written leaves the page unlocked,
// so the operator sees that nothing was kept and can try again.
void MainWindow::ToolsSave() {
    const HandOverScope handOver(this);
    SetToolsLocked(true);
    if (!gTools->RWIniFine(true) && !gTools->ToolsIniPath.isEmpty()) {
        SetToolsLocked(false);
        ReportFileFailure(QStringLiteral("save the tools settings to"), gTools->ToolsIniPath);
    }
}

void MainWindow::ToolsFahSelect() {
    const HandOverScope handOver(this);
    gTools->UseCelsius(false);
}

void MainWindow::ToolsCelsiusSelect() {
    const HandOverScope handOver(this);
    gTools->UseCelsius(true);
}
