#include <QApplication>

#include "layoutfonts.h"
#include "machinedetails.h"
#include "quitsignals.h"
#include "sysio.h"

int main(int argc, char *argv[]) {
    drive_io::UseSystemPath();
    StartMachineCommandsAtLaunch();
    QApplication app(argc, argv);
    UseLayoutFonts();
    return RunMainWindow();
}
