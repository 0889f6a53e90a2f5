/*
 * Builds the main window over the live bus, or over a bus of its own, noting the start-up boxes.
 */
#include "testwindow.h"

#include "boxwatcher.h"

TestWindow::TestWindow() {
    if (!FakeDriveBus::IsLive()) ownBus_ = std::make_unique<FakeDriveBus>();
    BoxWatcher boxes;
    window_ = std::make_unique<MainWindow>();
    startBoxes_ = boxes.titledTexts();
}

TestWindow::~TestWindow() = default;
