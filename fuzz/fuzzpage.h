// For targets that drive a page: the application object (offscreen) and a container of
// the real page's size. Made once and never torn down: Qt's exit-time teardown is not
// what the targets test.
#pragma once

#include <QApplication>
#include <QWidget>
#include <cstdlib>

// The files' texts are decoded in one known locale, which the application object sets.
inline QWidget *FuzzPageContainer(int *argc, char ***argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("LC_ALL", "C.UTF-8", 1);
    static QApplication *app = new QApplication(*argc, *argv);
    (void)app;
    auto *container = new QWidget;
    container->setFixedSize(760, 445);
    return container;
}
