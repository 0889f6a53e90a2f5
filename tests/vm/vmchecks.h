// What the check programs of the test VM share: the drive table that qemu was given
// and what init recorded about it, named checks and their report.
//
// Each program takes DIR, which holds drives.tsv (role, bytes, model, serial, firmware),
// out/roles ("sdX role") and out/sdX.json (smartctl -j -i -A) from init. The kernel
// names the drives in the order it finds them, which varies from boot to boot: checks
// find a drive by its serial number, never by its node name or its place in a list. It prints
// "PASS name" or "FAIL name: detail" per check and closes with "SUMMARY: N passed,
// N failed", which the harness reads.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

namespace vmcheck {

// Where init mounts the parted disk's partitions 1, 3 (a path with a blank) and 4 (a
// path past 63 characters), and the whole-disk file system.
inline const char *const kPartMountPoint = "/mnt/part";
inline const char *const kBlanksMountPoint = "/mnt/My Data";
inline const char *const kLongMountPoint =
    "/mnt/kestrelwatch-check/a-mount-point-whose-path-runs-past-sixty-three-characters";
inline const char *const kWholeMountPoint = "/mnt/whole";

struct Drive {
    QString role, model, serial, firmware;
    uint64_t bytes = 0;
    QString node;        // /dev/sdX whose serial number smartctl read as this drive's
    QString nodeBySize;  // the node that init gave this drive's role, by its size
    QJsonObject smart;   // smartctl -j -i -A of node
    bool ata() const { return role != "scsi"; }
};

// A check returns an empty text when it holds, else what differed.
struct Check {
    QString name;
    std::function<QString()> run;
};

QString Differs(const QString &what, const QString &got, const QString &want);
QString Differs(const QString &what, uint64_t got, uint64_t want);
// The failed parts, joined; empty when every part held.
QString Join(std::initializer_list<QString> parts);

QString ReadText(const QString &path);
std::vector<Drive> ReadDrives(const QString &dir);
const Drive *Find(const std::vector<Drive> &drives, const QString &role);
// The drive at a node, told by its serial; nullptr when none is.
const Drive *AtNode(const std::vector<Drive> &drives, const QString &node);
// Empty when every drive was found at one node, by serial and by size alike.
QString DrivesFound(const std::vector<Drive> &drives);
// Whole disks as the kernel lists them, in the order the shell sorts /dev/sd*.
QStringList KernelWholeDisks();
// An ATA text field as it comes from the drive: blank-padded to its length.
QString Padded(const QString &text, int chars);

// File-system figures in KiB.
struct Space {
    uint64_t available, used, total;
};
// statvfs of a mount point; all 0 when it cannot be read.
Space StatvfsKiB(const char *mountPoint);

// Reads the drives from DIR (argv[1]), runs the checks that makeChecks gives for them
// and reports them under summary; returns the program's exit status.
int RunChecks(int argc, char **argv, const char *summary,
              const std::function<std::vector<Check>(const std::vector<Drive> &)> &makeChecks);

}  // namespace vmcheck
