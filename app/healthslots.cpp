// The health page's recording switch, history export and chart period.
#include "mainwindow.h"

void MainWindow::HealthFile() {}
void MainWindow::HealthCeck(bool) {}
void MainWindow::readTables(int) {}
