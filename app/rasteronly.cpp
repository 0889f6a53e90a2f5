#include "rasteronly.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QtGlobal>

namespace {

const char kIntegration[] = "QT_XCB_GL_INTEGRATION";
bool gLeftOut = false;  // the variable is ours, to be removed again

}  // namespace

void LeaveOutOpenGL() {
    if (qEnvironmentVariableIsSet(kIntegration)) return;
    gLeftOut = qputenv(kIntegration, QByteArrayLiteral("none"));
}

void PutBackOpenGLChoice() {
    // The X11 platform reads the variable once, when it is first asked about OpenGL,
    // which would otherwise be at the first window: asked now, it has its answer.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        QOpenGLContext::supportsThreadedOpenGL();
    if (gLeftOut) qunsetenv(kIntegration);
    gLeftOut = false;
}
