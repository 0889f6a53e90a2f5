#include <QApplication>

#include "layoutfonts.h"
#include "quitsignals.h"

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    UseLayoutFonts();
    return RunMainWindow();
}
