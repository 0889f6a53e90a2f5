// The hand-over of the pages' settings to the recorder.
#include "mainwindow.h"

void MainWindow::SyncRecorder() {}
