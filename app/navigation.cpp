// Page switches, drive choice and partition choice.
#include "mainwindow.h"

void MainWindow::HideWidget() {}
void MainWindow::SelectHome() {}
void MainWindow::SelectDiskInfo() {}
void MainWindow::SelectHealth() {}
void MainWindow::SelectSMART() {}
void MainWindow::SelectTools() {}
void MainWindow::SelectSysDetails() {}
void MainWindow::PartitionTables(int) {}
void MainWindow::DeviceChang(int) {}
