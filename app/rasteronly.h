// The program draws with Qt's raster engine alone. On X11, Qt would still load its OpenGL
// integration with the application object: the GL driver's libraries, tens of MiB and a
// good part of the time to the first window. main() makes the application object
// without it, unless the environment already names an integration.
#pragma once

// Before the application object: QT_XCB_GL_INTEGRATION becomes "none" where it is unset.
void LeaveOutOpenGL();
// After it: the platform has made its choice, and the variable is as it was, so that the
// programs the program starts (the desktop's document viewer among them) are not
// touched by it.
void PutBackOpenGLChoice();
