#include <QApplication>

#include "layoutfonts.h"
#include "machinedetails.h"
#include "quitsignals.h"
#include "rasteronly.h"
#include "sysio.h"

int main(int argc, char *argv[]) {
    drive_io::UseSystemPath();
    StartMachineCommandsAtLaunch();
    LeaveOutOpenGL();
    QApplication app(argc, argv);
    PutBackOpenGLChoice();
    UseLayoutFonts();
    return RunMainWindow();
}
