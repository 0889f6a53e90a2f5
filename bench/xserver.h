// An X server of the start-up benchmark's own (Xvfb), so that its cases run on the
// platform the program is made for (xcb) on a machine without a display.
#pragma once

#include <QByteArray>
#include <QProcess>

class OwnXServer {
public:
    OwnXServer() = default;
    // Ends the server, if one was started.
    ~OwnXServer();
    OwnXServer(const OwnXServer &) = delete;
    OwnXServer &operator=(const OwnXServer &) = delete;

    // Starts Xvfb, found on PATH, on a display number it chooses, and waits until it
    // accepts connections; false with the reason when it could not.
    bool Start(QByteArray *why);
    // ":N", once started.
    QByteArray display() const { return display_; }

private:
    QProcess server_;
    QByteArray display_;
};
