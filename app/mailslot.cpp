// The test mail button.
#include "mainwindow.h"

void MainWindow::SendMail() {}
