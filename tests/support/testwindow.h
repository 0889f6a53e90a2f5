// The program's main window as main() builds it, over the fake drive bus of the test
// (an empty one of its own when the test has none), with its pages reached through the
// globals. A "No device found" box of the start-up is answered and noted.
#pragma once

#include <QMetaObject>
#include <QStringList>
#include <QtTest>
#include <memory>

#include "fakedrive.h"
#include "mainwindow.h"

// The window's members that its tests look at.
class MainWindowTestAccess {
public:
    static HealthRecoder &Recorder(MainWindow &window) { return window.Recorder; }
    static EraseSequence &Erase(MainWindow &window) { return window.Erase; }
};

class TestWindow {
public:
    TestWindow();
    ~TestWindow();
    TestWindow(const TestWindow &) = delete;
    TestWindow &operator=(const TestWindow &) = delete;

    MainWindow &window() { return *window_; }
    // "title | text" of the message boxes the start-up raised.
    const QStringList &startBoxes() const { return startBoxes_; }

    // Runs a main-window slot as its widget would.
    template <typename... Args>
    void slot(const char *name, Args... args) {
        QVERIFY2(QMetaObject::invokeMethod(window_.get(), name, args...), name);
    }

private:
    std::unique_ptr<FakeDriveBus> ownBus_;
    std::unique_ptr<MainWindow> window_;
    QStringList startBoxes_;
};
