// The tools page of the program's main window, reached by the window's slots through
// gTools; BoxWatcher answers the alert boxes they raise.
#pragma once

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QMetaObject>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <memory>

#include "boxwatcher.h"
#include "mainwindow.h"
#include "testfiles.h"
#include "testwindow.h"
#include "toolsmenu.h"

// The name Refrash gives the settings file of a drive with this model and serial.
inline QString ToolsIniName(const QString &model, const QString &serial) {
    return "./" + model.leftJustified(40) + "_" + serial.leftJustified(20) + "_tools.ini";
}

// The program's main window; its tools page is the one under test.
struct ToolsPage {
    ToolsPage() : menu(gTools), container(gTools->NotSupportedOverlay->parentWidget()) {}

    // Runs a main-window slot without arguments, as its button would.
    void slot(const char *name) { app.slot(name); }
    bool covered() const { return !menu->NotSupportedOverlay->isHidden(); }

    TestWindow app;
    ToolsMenu *menu;
    QWidget *container;  // the window's tools container
};
