#include <QApplication>

#include "layoutfonts.h"
#include "mainwindow.h"

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    UseLayoutFonts();
    MainWindow window;
    window.show();
    return app.exec();
}
