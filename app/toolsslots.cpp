// The tools page's lock, save and temperature unit.
#include "mainwindow.h"

void MainWindow::ToolsEdit() {}
void MainWindow::ToolsSave() {}
void MainWindow::ToolsFahSelect() {}
void MainWindow::ToolsCelsiusSelect() {}
