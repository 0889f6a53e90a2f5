// Placeholder shell until the main window lands.
#include "mainwindow.h"

DiskInfoMenu *gDiskInfoMenu = nullptr;
HealthMenu *gHealthMenu = nullptr;
SMARTMenu *gSMARTMenu = nullptr;
ToolsMenu *gTools = nullptr;
SysDetailsMenu *gSysDetails = nullptr;

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), FormUi(nullptr) {}
MainWindow::~MainWindow() {}
void MainWindow::HideWidget() {}
void MainWindow::mousePressEvent(QMouseEvent *) {}
void MainWindow::mouseReleaseEvent(QMouseEvent *) {}
void MainWindow::mouseMoveEvent(QMouseEvent *) {}
void MainWindow::BTNExit() {}
void MainWindow::SelectZoomOut() {}
void MainWindow::SelectHome() {}
void MainWindow::SelectInformation() {}
void MainWindow::SelectDiskInfo() {}
void MainWindow::SelectHealth() {}
void MainWindow::SelectSMART() {}
void MainWindow::SelectTools() {}
void MainWindow::SelectSysDetails() {}
void MainWindow::PartitionTables(int) {}
void MainWindow::DeviceChang(int) {}
void MainWindow::ToolsEdit() {}
void MainWindow::ToolsSave() {}
void MainWindow::ToolsFahSelect() {}
void MainWindow::ToolsCelsiusSelect() {}
void MainWindow::ToolsEraseStart() {}
void MainWindow::SendMail() {}
void MainWindow::HealthFile() {}
void MainWindow::HealthCeck(bool) {}
void MainWindow::readTables(int) {}
