#include "mainwindow.h"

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

void SetBrushAllGroups(QPalette &palette, QPalette::ColorRole role, const QBrush &brush) {
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setBrush(group, role, brush);
}

}  // namespace

// The window is always top-level: the base gets no parent, whatever the caller passes.
MainWindow::MainWindow(QWidget *) : QMainWindow(nullptr), FormUi(new Ui_MainWindow) {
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
}

MainWindow::~MainWindow() {
    delete FormUi;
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
    close();
}

void MainWindow::SelectZoomOut() {
    // Ubuntu desktops get the window hidden before it is minimised.
    if (QSysInfo::prettyProductName().contains("Ubuntu")) hide();
    showMinimized();
}

void MainWindow::SelectInformation() {
    const QString target = QDir::currentPath() + "/License_and_IPR_Policy.pdf";
    QFile::copy(":/1.pdf", target);  // never overwrites an existing copy
    QDesktopServices::openUrl(QUrl(target));
}
