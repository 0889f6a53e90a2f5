/*
 * FinishLaunch puts back the OpenGL choice that PrepareLaunch left out, so it must follow it.
 */
#include "launch.h"

#include "layoutfonts.h"
#include "machinedetails.h"
#include "rasteronly.h"
#include "sysio.h"

void PrepareLaunch() {
    drive_io::UseSystemPath();
    StartMachineCommandsAtLaunch();
    LeaveOutOpenGL();
}

void FinishLaunch() {
    PutBackOpenGLChoice();
    UseLayoutFonts();
}
