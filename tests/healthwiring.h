// The program's main window with its health and disk pages, in a working directory of
// their own.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

#include "diskinfomenu.h"
#include "healthmenu.h"
#include "mainwindow.h"
#include "testwindow.h"

struct HealthWiring {
    // The working directory first: the window's start-up already reads the first drive's files.
    HealthWiring() : cwd(dir.path()), disk(gDiskInfoMenu), health(gHealthMenu) {
        healthContainer = health->RecordingBox->parentWidget();
    }
    ~HealthWiring() { QDir::setCurrent(QDir::tempPath()); }

    // Lists the drives and selects the first, as the window's start-up does.
    void listDrives() { disk->Refresh(QString(), 0); }
    void choose(int index) { disk->DeviceCombo->setCurrentIndex(index); }
    QByteArray chosenPath() const {
        return disk->DevicePathList.value(disk->DeviceCombo->currentIndex()).toLocal8Bit();
    }
    // Opens the health page on the chosen drive.
    void openPage() {
        QByteArray path = chosenPath();
        health->Refrash(path.data());
    }
    // Loads the chosen drive's INI, as a change of drive does.
    bool loadIni() {
        QByteArray path = chosenPath();
        return health->HealthIni_WriteRead(false, path.data());
    }

    static QString FileBase(const QString &model, const QString &serial) {
        return "./" + model.leftJustified(40) + "_" + serial.leftJustified(20) + "_Health";
    }
    static QByteArray Read(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static void Write(const QString &path, const QByteArray &bytes) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
    }

    struct WorkingDirectory {
        explicit WorkingDirectory(const QString &path) { QDir::setCurrent(path); }
    };

    QTemporaryDir dir;
    WorkingDirectory cwd;
    TestWindow app;
    DiskInfoMenu *disk;
    HealthMenu *health;
    QWidget *healthContainer;  // the window's health page container
    MainWindow *window = &app.window();
};
