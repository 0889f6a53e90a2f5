// For targets that drive a page over a fuzzed drive: one drive behind every node, whose
// blocks the target fills from its input, and a working directory of the run's own in
// which every file the page writes must stay a plain file.
#pragma once

#include <dirent.h>
#include <scsi/sg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ata.h"
#include "blocks.h"
#include "fuzzinput.h"
#include "sysio.h"

struct FuzzDriveBlocks {
    IdentifyData identify{};
    SMARTData smart{};
    SMARTThreshold thresholds{};
};
inline FuzzDriveBlocks gFuzzDrive;

// Answers every pass-through read as a SAT drive that completes it: IDENTIFY and the two
// SMART reads from gFuzzDrive, anything else with zeros. The legacy ioctl is refused.
inline int FuzzDriveIoctl(int, unsigned long request, void *arg) {
    if (request != ata::kSgIo) {
        errno = EIO;
        return -1;
    }
    auto *io = static_cast<sg_io_hdr_t *>(arg);
    const unsigned char command = io->cmdp[14], feature = io->cmdp[4];
    const void *block = nullptr;
    if (command == ata::kCmdIdentifyDevice)
        block = gFuzzDrive.identify.bytes;
    else if (command == ata::kCmdSmart && feature == ata::kSmartReadData)
        block = gFuzzDrive.smart.bytes();
    else if (command == ata::kCmdSmart && feature == ata::kSmartReadThresholds)
        block = gFuzzDrive.thresholds.bytes();
    if (block && io->dxfer_direction == SG_DXFER_FROM_DEV && io->dxfer_len == 512)
        std::memcpy(io->dxferp, block, 512);
    io->status = 0;
    io->host_status = 0;
    io->driver_status = 0;
    return 0;
}

// The working directory's entries; each must be a regular file.
inline QList<QByteArray> PlainFilesHere() {
    QList<QByteArray> names;
    DIR *dir = opendir(".");
    FUZZ_CHECK(dir);
    while (const dirent *e = readdir(dir)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        struct stat st;
        FUZZ_CHECK(lstat(e->d_name, &st) == 0 && S_ISREG(st.st_mode));
        names << QByteArray(e->d_name);
    }
    closedir(dir);
    return names;
}

inline void WriteFileHere(const QString &path, const QByteArray &content) {
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(content) == content.size());
}

inline QByteArray ReadFileHere(const QString &path) {
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

inline void EmptyHere() {
    for (const QByteArray &name : PlainFilesHere()) unlink(name.constData());
}

inline char gFuzzWork[] = "/tmp/kw-fuzz-XXXXXX";

// Moves into a new, empty folder, removed again when the run ends, and puts the drive
// behind every node.
inline void UseFuzzDriveAndFolder() {
    if (!mkdtemp(gFuzzWork) || chdir(gFuzzWork) != 0) std::abort();
    std::atexit([] {
        EmptyHere();
        rmdir(gFuzzWork);
    });
    drive_io::SetIoctlHook(FuzzDriveIoctl);
}
