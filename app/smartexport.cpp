// CSV export of the S.M.A.R.T. page's tables (main-window slots).
#include "mainwindow.h"

void MainWindow::OutputIdentify() {}
void MainWindow::OutputSMART() {}
