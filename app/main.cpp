/*
 * Prepares the environment, creates the application, finishes launch setup, then runs the window.
 */
#include <QApplication>

#include "launch.h"
#include "quitsignals.h"

int main(int argc, char *argv[]) {
    PrepareLaunch();
    QApplication app(argc, argv);
    FinishLaunch();
    return RunMainWindow();
}
