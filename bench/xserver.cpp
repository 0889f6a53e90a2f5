/*
 * Runs a private Xvfb as a child process. Start launches it and reads the display number it prints
 * once ready. The destructor stops it by terminating it first, and kills it if it has not ended in
 * time.
 */
#include "xserver.h"

namespace {

constexpr int kReadyLimitMs = 10000;  // a server not ready by then is given up

}  // namespace

OwnXServer::~OwnXServer() {
    if (server_.state() == QProcess::NotRunning) return;
    server_.terminate();
    if (!server_.waitForFinished(kReadyLimitMs)) server_.kill();
    server_.waitForFinished(kReadyLimitMs);
}

bool OwnXServer::Start(QByteArray *why) {
    // Xvfb writes its display number to standard output (-displayfd 1) once it is ready.
    server_.setStandardErrorFile(QProcess::nullDevice());
    server_.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp")});
    if (!server_.waitForStarted(kReadyLimitMs)) {
        *why = "Xvfb could not be started";
        return false;
    }
    QByteArray number;
    // The number may arrive over several reads and is complete once a newline ends it: "99\n"
    // gives ":99".
    while (!number.endsWith('\n')) {
        if (!server_.waitForReadyRead(kReadyLimitMs)) {
            *why = "Xvfb was not ready within " + QByteArray::number(kReadyLimitMs / 1000) + " s";
            return false;
        }
        number += server_.readAllStandardOutput();
    }
    display_ = ':' + number.trimmed();
    return true;
}
