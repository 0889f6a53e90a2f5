// The health page, the disk page and the main window, wired as the window wires them,
// in a working directory of their own.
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

struct HealthWiring {
    HealthWiring()
        : window(new MainWindow), diskContainer(new QWidget), healthContainer(new QWidget) {
        QDir::setCurrent(dir.path());
        diskContainer->resize(760, 445);
        healthContainer->resize(760, 445);
        disk.reset(new DiskInfoMenu(diskContainer.get()));
        health.reset(new HealthMenu(healthContainer.get()));
        gDiskInfoMenu = disk.get();
        gHealthMenu = health.get();
        QObject::connect(health->HealthExportButton, SIGNAL(released()), window.get(),
                         SLOT(HealthFile()));
        QObject::connect(health->RecordingBox, SIGNAL(clicked(bool)), window.get(),
                         SLOT(HealthCeck(bool)));
        QObject::connect(health->DisplayByCombo, SIGNAL(currentIndexChanged(int)), window.get(),
                         SLOT(readTables(int)));
    }
    ~HealthWiring() {
        gDiskInfoMenu = nullptr;
        gHealthMenu = nullptr;
        QDir::setCurrent(QDir::tempPath());
    }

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

    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QWidget> diskContainer, healthContainer;
    std::unique_ptr<DiskInfoMenu> disk;
    std::unique_ptr<HealthMenu> health;
};
