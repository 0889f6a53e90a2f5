// Served drives with health and tools files of their own, for the tests of the main
// window over the fake drive bus.
#pragma once

#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <memory>

#include "drivefiles.h"
#include "fakedrive.h"
#include "healthrecoder.h"
#include "testfiles.h"

// A served S9F drive with its own erase count, at 35 degrees.
inline FakeDrive &AddServed(FakeDriveBus &bus, const QString &name, const QString &model,
                            const QString &serial, uint64_t erase) {
    FakeDrive &drive = bus.addDrive(name);
    drive.model(model).serial(serial).firmware("S9FM02.1").attribute(173, 100, 100, erase);
    drive.attribute(194, 100, 100, 35);
    return drive;
}

// Each drive has a baseline and a tools limit of its own, so the pages tell them apart.
inline void GiveFiles(const FakeDrive &drive, const QByteArray &erase, const QByteArray &above) {
    WriteFile(GetHealthFileNames(&drive.identify).ini, "0\nToday= 2024,03,05\nErase= " + erase);
    WriteFile(GetToolsIniPath(&drive.identify), "0\nAboveValue= " + above + "\n");
}

// Two served drives on a bus, each with a baseline and a tools limit of its own when
// withFiles: the first 990 and 70, the second 15 and 40.
struct TwoDrives {
    explicit TwoDrives(bool withFiles = true)
        : first(AddServed(bus, "sda", "ZPK512 First", "AA01", 1000)),
          second(AddServed(bus, "sdb", "ZPL256 Second", "BB02", 20)) {
        if (!withFiles) return;
        GiveFiles(first, "990", "70");
        GiveFiles(second, "15", "40");
    }
    FakeDriveBus bus;
    FakeDrive &first;
    FakeDrive &second;
};

// A fresh working directory for each test function; leaving it also gives the recorder
// its one-second tick back.
class WindowTestDir {
public:
    bool enter() {
        dir_ = std::make_unique<QTemporaryDir>();
        return dir_->isValid() && QDir::setCurrent(dir_->path());
    }
    void leave() {
        QDir::setCurrent(QDir::tempPath());
        dir_.reset();
        HealthRecoder::SetDefaultTick(std::chrono::seconds(1));
    }

private:
    std::unique_ptr<QTemporaryDir> dir_;
};
