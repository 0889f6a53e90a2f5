// The secure erase button.
#include "mainwindow.h"

void MainWindow::ToolsEraseStart() {}
