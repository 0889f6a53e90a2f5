#include <QApplication>

#include "layoutfonts.h"
#include "mainwindow.h"
#include "sysio.h"

int main(int argc, char *argv[]) {
    drive_io::UseSystemPath();
    QApplication app(argc, argv);
    UseLayoutFonts();
    MainWindow window;
    window.show();
    return app.exec();
}
