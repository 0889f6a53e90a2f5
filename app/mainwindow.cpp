#include "mainwindow.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QSysInfo>
#include <QUrl>

#include "custombutton.h"
#include "diskinfomenu.h"
#include "healthmenu.h"
#include "machinedetails.h"
#include "plainfile.h"
#include "smartmenu.h"
#include "sysdetailsmenu.h"
#include "toolsmenu.h"
#include "ui_mainwindow.h"

DiskInfoMenu *gDiskInfoMenu = nullptr;
HealthMenu *gHealthMenu = nullptr;
SMARTMenu *gSMARTMenu = nullptr;
ToolsMenu *gTools = nullptr;
SysDetailsMenu *gSysDetails = nullptr;

namespace {

// Drag state: a press on the window and its point in window coordinates.
bool isMousePress = false;
int MouseOffsetX = 0;
int MouseOffsetY = 0;

const char kBackground[] = ":/image/image/back.png";
const char kTransparentFace[] = "background-color: rgba(255, 255, 255, 0);";

// A flat image button of the given size, resting image shown.
CustomButton *ImageButton(QWidget *parent, const QString &normal, const QString &hover,
                          const QSize &size) {
    auto *button = new CustomButton(parent);
    button->setFlat(true);
    button->setFixedSize(size);
    button->NormalIconPath = normal;
    button->HoverIconPath = hover;
    button->setStyleSheet(kTransparentFace);
    button->setIcon(QIcon(QPixmap(normal)));
    button->setIconSize(size);
    return button;
}

// Puts the bundled policy document at target, readable by all as the bundle's file is,
// unless something else already stands there; the operator's edited copy stays, a copy
// that a killed run cut short is made whole. False when no copy of ours is there.
bool CopyPolicyDocument(const QString &target) {
    QFile bundled(":/1.pdf");
    return bundled.open(QIODevice::ReadOnly) && PlaceOwnCopy(target, bundled.readAll());
}

void SetBrushAllGroups(QPalette &palette, QPalette::ColorRole role, const QBrush &brush) {
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setBrush(group, role, brush);
}

}  // namespace

// The window is always top-level: the base gets no parent, whatever the caller passes.
// The system details take longest to gather: their commands run while everything before
// their page is built.
MainWindow::MainWindow(QWidget *)
    : QMainWindow(nullptr), FormUi(new Ui_MainWindow), MachineDetails(TakeMachineCommands()) {
    FormUi->setupUi(this);
    setWindowIcon(QIcon(":/image/image/tandel.ico"));
    setWindowFlags(Qt::CustomizeWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QString("#centralWidget{background-image: url(%1);}").arg(kBackground));
    setFixedSize(QPixmap(kBackground).size());

    // Title bar, right to left from a 20-pixel margin.
    const QSize titleSize(34, 34);
    ExitButton = ImageButton(this, ":/image/image/icon_close.png",
                             ":/image/image/icon_close_push.png", titleSize);
    connect(ExitButton, &QPushButton::released, this, &MainWindow::BTNExit);
    ExitButton->move(width() - ExitButton->width() - 20, 0);

    ZoomOutButton =
        ImageButton(this, ":/image/image/icon_-.png", ":/image/image/icon_-_push.png", titleSize);
    connect(ZoomOutButton, &QPushButton::released, this, &MainWindow::SelectZoomOut);
    ZoomOutButton->move(ExitButton->x() - ZoomOutButton->width(), 0);

    InformationButton = ImageButton(this, ":/image/image/icon_info.png",
                                    ":/image/image/icon_info_push.png", titleSize);
    connect(InformationButton, &QPushButton::released, this, &MainWindow::SelectInformation);
    InformationButton->move(ZoomOutButton->x() - InformationButton->width(), 0);

    HomeButton = ImageButton(this, ":/image/image/icon_home.png",
                             ":/image/image/icon_home_push.png", titleSize);
    connect(HomeButton, &QPushButton::released, this, &MainWindow::SelectHome);
    HomeButton->move(InformationButton->x() - HomeButton->width(), 0);

    // Navigation, left to right.
    const QSize navSize(100, 74);
    DiskInfoButton = ImageButton(this, ":/image/image/nav_Disk-Info.png",
                                 ":/image/image/nav_Disk-Info_push.png", navSize);
    connect(DiskInfoButton, &QPushButton::released, this, &MainWindow::SelectDiskInfo);
    DiskInfoButton->move(268, 41);

    HealthButton = ImageButton(this, ":/image/image/nav_Health-Status.png",
                               ":/image/image/nav_Health-Status_push.png", navSize);
    connect(HealthButton, &QPushButton::released, this, &MainWindow::SelectHealth);
    HealthButton->move(DiskInfoButton->x() + DiskInfoButton->width(), DiskInfoButton->y());

    SMARTButton = ImageButton(this, ":/image/image/nav_SMART.png",
                              ":/image/image/nav_SMART_push.png", navSize);
    connect(SMARTButton, &QPushButton::released, this, &MainWindow::SelectSMART);
    SMARTButton->move(HealthButton->x() + HealthButton->width(), HealthButton->y());

    ToolsButton =
        ImageButton(this, ":/image/image/nav_tool.png", ":/image/image/nav_tool_push.png", navSize);
    connect(ToolsButton, &QPushButton::released, this, &MainWindow::SelectTools);
    ToolsButton->move(SMARTButton->x() + SMARTButton->width(), SMARTButton->y());

    SysDetailsButton = ImageButton(this, ":/image/image/nav_System-Details.png",
                                   ":/image/image/nav_System-Details_push.png", navSize);
    connect(SysDetailsButton, &QPushButton::released, this, &MainWindow::SelectSysDetails);
    SysDetailsButton->move(ToolsButton->x() + ToolsButton->width(), ToolsButton->y());

    // Six page containers stacked over the white panel.
    QWidget **containers[] = {&HomeWidget,  &DiskInfoWidget, &HealthWidget,
                              &SMARTWidget, &ToolsWidget,    &SysDetailsWidget};
    for (QWidget **container : containers) {
        *container = new QWidget(this);
        (*container)->move(20, DiskInfoButton->y() + DiskInfoButton->height());
        (*container)->setFixedSize(760, 445);
        (*container)->hide();
    }

    auto *version = new QLabel(this);
    version->move(20, 560);
    version->setText("Tandel Kestrelwatch Version: 2.0.0");
    version->setFixedWidth(version->width() + 150);
    version->setFont(QFont("Arial Regular", 10, 15));
    QPalette versionPalette = version->palette();
    SetBrushAllGroups(versionPalette, version->foregroundRole(), QColor("#444444"));
    version->setPalette(versionPalette);

    // Start on the home page.
    HomeWidget->setAutoFillBackground(true);
    QPalette homePalette = HomeWidget->palette();
    SetBrushAllGroups(homePalette, QPalette::Window, QPixmap(":/image/image/index_img.png"));
    HomeWidget->setPalette(homePalette);
    HomeWidget->show();

    // The pages, their first refreshes and the recorder. A hand-over would see the pages
    // half built: the recorder gets its first settings when they stand.
    ++HandOverHold;
    CreatePages();
    ConnectRecorder();
    --HandOverHold;
    SyncRecorder();
    Recorder.start();
}

void MainWindow::CreatePages() {
    gTools = new ToolsMenu(ToolsWidget);

    gDiskInfoMenu = new DiskInfoMenu(DiskInfoWidget);
    connect(gDiskInfoMenu->DeviceCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MainWindow::DeviceChang);
    connect(gDiskInfoMenu->PartitionCombo, QOverload<int>::of(&QComboBox::currentIndexChanged),
            this, &MainWindow::PartitionTables);

    gHealthMenu = new HealthMenu(HealthWidget);
    connect(gHealthMenu->HealthExportButton, &QPushButton::released, this, &MainWindow::HealthFile);
    connect(gHealthMenu->RecordingBox, &QCheckBox::clicked, this, &MainWindow::HealthCeck);
    connect(gHealthMenu->DisplayByCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MainWindow::readTables);

    // The first listing selects the first drive that answers; the index changes it
    // reports on the way name no listed entry yet, so DeviceChang leaves them.
    gDiskInfoMenu->Refresh(gDiskInfoMenu->CurrentDevicePath, 0);
    QByteArray path = TakeCurrentPath().toLocal8Bit();
    gHealthMenu->Refrash(path.data());

    gSMARTMenu = new SMARTMenu(SMARTWidget);
    connect(gSMARTMenu->IdentifyExportButton, &QPushButton::released, this,
            &MainWindow::OutputIdentify);
    connect(gSMARTMenu->SMARTExportButton, &QPushButton::released, this, &MainWindow::OutputSMART);

    connect(gTools->EditButton, &QPushButton::released, this, &MainWindow::ToolsEdit);
    connect(gTools->SaveButton, &QPushButton::released, this, &MainWindow::ToolsSave);
    connect(gTools->CelsiusButton, &QPushButton::released, this, &MainWindow::ToolsCelsiusSelect);
    connect(gTools->FahrenheitButton, &QPushButton::released, this, &MainWindow::ToolsFahSelect);
    connect(gTools->EraseStartButton, &QPushButton::released, this, &MainWindow::ToolsEraseStart);
    connect(gTools->TestMailButton, &QPushButton::released, this, &MainWindow::SendMail);
    gTools->Refrash(gDiskInfoMenu->CurrentDevicePath);
    FilesDevicePath = gDiskInfoMenu->CurrentDevicePath;

    gSysDetails = new SysDetailsMenu(SysDetailsWidget, MachineDetails.get());
    MachineDetails.reset();
    OwnPages = {gDiskInfoMenu, gHealthMenu, gSMARTMenu, gTools, gSysDetails};
}

namespace {

template <typename Page>
void Release(Page *&global, Page *own) {
    if (global == own) global = nullptr;
    delete own;
}

}  // namespace

// The pages live as long as the window, the program's last object; released before the
// window's widgets, so no global names a page whose widgets are gone.
void MainWindow::ReleasePages() {
    Release(gDiskInfoMenu, OwnPages.diskInfo);
    Release(gHealthMenu, OwnPages.health);
    Release(gSMARTMenu, OwnPages.smart);
    Release(gTools, OwnPages.tools);
    Release(gSysDetails, OwnPages.sysDetails);
    OwnPages = {};
}

MainWindow::~MainWindow() {
    Shutdown();
    ReleasePages();
    delete FormUi;
}

// The erase first (its commands must end in a safe state, and its timers must not fire
// into a window going away), then the recorder, whose queued results would otherwise
// reach a half-destroyed window.
void MainWindow::Shutdown() {
    // Once: a close that comes while the erase is waited for (a signal then) finds the
    // shutdown under way and leaves it to finish.
    if (ShutdownBegun) return;
    ShutdownBegun = true;
    Erase.Shutdown();
    Recorder.RequestStop();
    Recorder.wait();
}

void MainWindow::closeEvent(QCloseEvent *event) {
    Shutdown();
    QMainWindow::closeEvent(event);
}

void MainWindow::mousePressEvent(QMouseEvent *event) {
    MouseOffsetX = event->pos().x();
    MouseOffsetY = event->pos().y();
    isMousePress = true;
}

void MainWindow::mouseReleaseEvent(QMouseEvent *) {
    isMousePress = false;
}

void MainWindow::mouseMoveEvent(QMouseEvent *event) {
    if (isMousePress) move(event->globalPos() - QPoint(MouseOffsetX, MouseOffsetY));
}

void MainWindow::BTNExit() {
    const HandOverScope handOver(this);
    Shutdown();
    close();
}

void MainWindow::SelectZoomOut() {
    const HandOverScope handOver(this);
    // Ubuntu desktops get the window hidden before it is minimised.
    if (QSysInfo::prettyProductName().contains("Ubuntu")) hide();
    showMinimized();
}

void MainWindow::SelectInformation() {
    const HandOverScope handOver(this);
    const QString target = QDir::currentPath() + "/License_and_IPR_Policy.pdf";
    CopyPolicyDocument(target);  // the operator's own copy stays as it is
    // A local-file URL: "#", "?" or "%" in the working directory stay part of the path.
    if (IsOwnRegularFile(target)) QDesktopServices::openUrl(QUrl::fromLocalFile(target));
}
