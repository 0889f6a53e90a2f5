// Page switches, drive choice and partition choice.
#include <QComboBox>
#include <QIcon>
#include <QPixmap>
#include <QSignalBlocker>

#include "currentdevice.h"
#include "custombutton.h"
#include "diskinfomenu.h"
#include "healthmenu.h"
#include "mainwindow.h"
#include "smartmenu.h"
#include "sysdetailsmenu.h"
#include "toolsmenu.h"

namespace {

// A navigation button's two images; HighlightNavigation stores one of them as the button's
// NormalIconPath.
struct NavigationImages {
    const char *resting;
    const char *highlighted;
};
constexpr NavigationImages kSysDetailsImages = {":/image/image/nav_System-Details.png",
                                                ":/image/image/nav_System-Details_push.png"};
constexpr NavigationImages kToolsImages = {":/image/image/nav_tool.png",
                                           ":/image/image/nav_tool_push.png"};
constexpr NavigationImages kSMARTImages = {":/image/image/nav_SMART.png",
                                           ":/image/image/nav_SMART_push.png"};
constexpr NavigationImages kHealthImages = {":/image/image/nav_Health-Status.png",
                                            ":/image/image/nav_Health-Status_push.png"};
constexpr NavigationImages kDiskInfoImages = {":/image/image/nav_Disk-Info.png",
                                              ":/image/image/nav_Disk-Info_push.png"};

}  // namespace

// Each Select slot hides all six containers here and then shows only its own.
void MainWindow::HideWidget() {
    for (QWidget *container :
         {HomeWidget, DiskInfoWidget, HealthWidget, SMARTWidget, ToolsWidget, SysDetailsWidget})
        container->hide();
}

// Either an erase in progress reported by the recorder or an existing erase sequence blocks page
// and drive changes.
bool MainWindow::SwitchRefused() const {
    return Recorder.EraseProgressActive || Erase.Exists();
}

// The page's button keeps its highlighted image; the others rest. nullptr: none.
void MainWindow::HighlightNavigation(CustomButton *page) {
    // Home has no button in this table, so SelectHome passes nullptr and every entry gets its
    // resting image.
    const struct {
        CustomButton *button;
        const NavigationImages &images;
    } buttons[] = {{SysDetailsButton, kSysDetailsImages},
                   {ToolsButton, kToolsImages},
                   {SMARTButton, kSMARTImages},
                   {HealthButton, kHealthImages},
                   {DiskInfoButton, kDiskInfoImages}};
    for (const auto &b : buttons) {
        // Stored and shown together, so the path the button keeps as its resting image matches
        // what it displays.
        b.button->NormalIconPath = b.button == page ? b.images.highlighted : b.images.resting;
        b.button->setIcon(QIcon(QPixmap(b.button->NormalIconPath)));
    }
}

// Every page switch goes through this, so each page refreshes against the drive currently chosen
// in the combo box.
QString MainWindow::TakeCurrentPath() {
    gDiskInfoMenu->CurrentDevicePath = SelectedDevicePath(*gDiskInfoMenu);
    return gDiskInfoMenu->CurrentDevicePath;
}

void MainWindow::LoadDriveFiles() {
    QByteArray path = gDiskInfoMenu->CurrentDevicePath.toLocal8Bit();
    gHealthMenu->HealthIni_WriteRead(false, path.data());
    gTools->Refrash(gDiskInfoMenu->CurrentDevicePath);
    // Records which drive the loaded files belong to; SelectDiskInfo compares against it to notice
    // a drive swap that no index change reported.
    FilesDevicePath = gDiskInfoMenu->CurrentDevicePath;
}

void MainWindow::SelectHome() {
    const HandOverScope handOver(this);
    // A refused switch returns before any image or container changes, so the current page keeps
    // showing.
    if (SwitchRefused()) return;
    HighlightNavigation(nullptr);
    HideWidget();
    HomeWidget->show();
}

void MainWindow::SelectDiskInfo() {
    const HandOverScope handOver(this);
    if (SwitchRefused()) return;
    HighlightNavigation(DiskInfoButton);
    HideWidget();
    DiskInfoWidget->show();
    // The path is taken before the listing so the refresh targets the chosen drive, and again
    // after it because the listing can change what the combo's index names.
    gDiskInfoMenu->Refresh(TakeCurrentPath(), 0);
    // The listing may leave the combo box on its index while that index now names
    // another drive: then no index change told us, and the files must follow here.
    // The listing already shows that drive; only its files are missing.
    if (TakeCurrentPath() != FilesDevicePath) LoadDriveFiles();
}

void MainWindow::SelectHealth() {
    const HandOverScope handOver(this);
    if (SwitchRefused()) return;
    HighlightNavigation(HealthButton);
    HideWidget();
    HealthWidget->show();
    QByteArray path = TakeCurrentPath().toLocal8Bit();
    gHealthMenu->Refrash(path.data());
}

void MainWindow::SelectSMART() {
    const HandOverScope handOver(this);
    if (SwitchRefused()) return;
    HighlightNavigation(SMARTButton);
    HideWidget();
    QByteArray path = TakeCurrentPath().toLocal8Bit();
    gSMARTMenu->Refrash(path.data());
    SMARTWidget->show();
}

void MainWindow::SelectTools() {
    const HandOverScope handOver(this);
    if (SwitchRefused()) return;
    HighlightNavigation(ToolsButton);
    HideWidget();
    gTools->Refrash(TakeCurrentPath());
    ToolsWidget->show();
}

void MainWindow::SelectSysDetails() {
    const HandOverScope handOver(this);
    if (SwitchRefused()) return;
    HighlightNavigation(SysDetailsButton);
    HideWidget();
    gSysDetails->Refrash();
    SysDetailsWidget->show();
}

void MainWindow::DeviceChang(int idx) {
    const HandOverScope handOver(this);
    // Index changes that the combo box reports while its list is rebuilt name no entry.
    if (idx < 0 || idx >= gDiskInfoMenu->DevicePathList.size()) return;
    if (SwitchRefused()) {
        // No drive change in mid-erase: the choice goes back to the drive shown.
        const QSignalBlocker blocker(gDiskInfoMenu->DeviceCombo);
        gDiskInfoMenu->DeviceCombo->setCurrentIndex(
            gDiskInfoMenu->DevicePathList.indexOf(gDiskInfoMenu->CurrentDevicePath));
        return;
    }
    // The combo's index is used directly as an index into DevicePathList, so both must list the
    // drives in the same order.
    gDiskInfoMenu->CurrentDevicePath = gDiskInfoMenu->DevicePathList.at(idx);
    gDiskInfoMenu->Refresh(gDiskInfoMenu->CurrentDevicePath, 1);
    // Runs after Refresh and reads the CurrentDevicePath set two lines up.
    LoadDriveFiles();
}

void MainWindow::PartitionTables(int) {
    const HandOverScope handOver(this);
    // The index argument goes unused because the partition is read by its text; unlike the other
    // slots, no erase check applies here.
    gDiskInfoMenu->CurrentPartition = gDiskInfoMenu->PartitionCombo->currentText();
    gDiskInfoMenu->ShowSpaceInfo();
}
