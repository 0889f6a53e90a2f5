// Checks of the drive layer inside the test VM, each against a source of its own: the
// drive table that qemu was given, the kernel's /sys/block, smartctl's reading of the
// same drive, statvfs and libblkid.
//
//   vm_check DIR   (see vmchecks.h; summary "vm-checks")
#include <blkid/blkid.h>
#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "ata.h"
#include "blocks.h"
#include "devices.h"
#include "drivereads.h"
#include "driverules.h"
#include "partitions.h"
#include "sysio.h"
#include "vmchecks.h"

namespace {

using namespace vmcheck;

// Returns the uppercase hex of the text's Latin-1 bytes, two digits per character, so "AB" becomes
// "4142"; the mode 1 IDENTIFY check compares against this form.
QString Hex(const QString &latin1) {
    return QString::fromLatin1(latin1.toLatin1().toHex().toUpper());
}

// Standard error written while f runs.
QString CaptureStderr(const std::function<void()> &f) {
    // Flushing before the swap keeps text already buffered for standard error out of the capture.
    std::fflush(stderr);
    FILE *tmp = std::tmpfile();
    // Keeps a duplicate of the real descriptor 2 so that it can be put back after f has run.
    const int saved = dup(2);
    dup2(fileno(tmp), 2);
    f();
    // Anything f left in stdio's buffer is flushed into the temporary file before descriptor 2 is
    // restored; without this it would reach the real standard error instead.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    // The writes left the position at the end, so reading starts again from the first byte.
    std::rewind(tmp);
    QString text;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, tmp)) > 0) text += QString::fromLatin1(buf, int(n));
    std::fclose(tmp);
    return text;
}

Space SpaceOf(const Drive &d, const QString &suffix = QString()) {
    // Every field starts as all ones, so a figure that GetSpace leaves unwritten shows as that
    // value in the difference rather than passing as zero.
    Space s{~0ull, ~0ull, ~0ull};
    // The suffix appends a partition number to the drive's node, so partition 3 of the parted
    // drive is its node followed by "3"; an empty suffix names the whole disk.
    GetSpace((d.node + suffix).toLatin1().constData(), &s.available, &s.used, &s.total);
    return s;
}
QString SpaceDiffers(const Space &got, const Space &want) {
    // Each figure is compared on its own, so a report names exactly which of the three disagree.
    return Join({Differs("available", got.available, want.available),
                 Differs("used", got.used, want.used), Differs("total", got.total, want.total)});
}
// Source of the mount at mountPoint in the kernel's mount table.
QString MountSource(const QString &mountPoint) {
    // Each line holds the source first and the mount point second, separated by blanks; the first
    // line whose mount point matches wins.
    for (const QString &line : ReadText("/proc/self/mounts").split('\n')) {
        const QStringList f = line.split(' ');
        // The size test skips the empty piece after the last newline.
        if (f.size() > 1 && f[1] == mountPoint) return f[0];
    }
    return QString();
}

// Mount point of source as the kernel's mount table writes it, escapes and all.
QString MountPointAsWritten(const QString &source) {
    for (const QString &line : ReadText("/proc/self/mounts").split('\n')) {
        const QStringList f = line.split(' ');
        // The mount point is returned as the table writes it, so a blank appears as the escape
        // \040 and not as a space.
        if (f.size() > 1 && f[0] == source) return f[1];
    }
    return QString();
}

int BlkidPartitions(const QString &node) {
    blkid_probe pr = blkid_new_probe_from_filename(node.toLatin1().constData());
    // A node that libblkid cannot open gives -1, which the caller's cast to uint64_t turns into a
    // count that matches nothing.
    if (!pr) return -1;
    blkid_partlist list = blkid_probe_get_partitions(pr);
    // A probe that finds no partition table counts as zero partitions.
    const int n = list ? blkid_partlist_numof_partitions(list) : 0;
    blkid_free_probe(pr);
    return n;
}

// What the kernel answers to a raw ATA PASS-THROUGH (16) IDENTIFY DEVICE; printed
// for the record, not judged.
void DescribePassThrough(const Drive &d) {
    // Opened read-only and non-blocking; a node that fails to open prints nothing at all.
    const int fd = open(d.node.toLatin1().constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return;
    unsigned char cdb[16] = {0x85, 0x08, 0x0E, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x40, 0xEC, 0};
    unsigned char data[512], sense[32] = {};
    // Zero-initialised so that fields not set below, and the status fields read after a failed
    // call, hold zero.
    sg_io_hdr_t io{};
    io.interface_id = 'S';
    io.dxfer_direction = SG_DXFER_FROM_DEV;
    io.cmd_len = sizeof cdb;
    io.mx_sb_len = sizeof sense;
    io.dxfer_len = sizeof data;
    io.dxferp = data;
    io.cmdp = cdb;
    io.sbp = sense;
    // The SG_IO timeout is in milliseconds, so 15000 allows 15 seconds.
    io.timeout = 15000;
    const int rc = ioctl(fd, SG_IO, &io);
    QString bytes;
    // Only the sense bytes that the kernel reports as written are printed, each as " XX".
    for (int i = 0; i < io.sb_len_wr; ++i) bytes += QString::asprintf(" %02X", sense[i]);
    std::printf("INFO %s SG_IO: rc %d, status 0x%02X, host 0x%X, driver 0x%X, sense%s\n",
                qPrintable(d.role), rc, io.status, io.host_status, io.driver_status,
                qPrintable(bytes));
    unsigned char args[4 + 512] = {0xEC, 0, 0, 1};
    // errno is cleared so that the text printed below belongs to this call alone.
    errno = 0;
    const int hdio = ioctl(fd, 0x031F, args);
    std::printf("INFO %s HDIO_DRIVE_CMD: rc %d, %s\n", qPrintable(d.role), hdio,
                std::strerror(errno));
    close(fd);
}

void AddDeviceListChecks(std::vector<Check> &checks) {
    checks.push_back({"devices.count", [] {
                          // The layer's count must equal the number of whole disks that the kernel
                          // lists.
                          return Differs("DeviceCount", uint64_t(DeviceCount()),
                                         uint64_t(KernelWholeDisks().size()));
                      }});
    checks.push_back({"devices.list", [] {
                          const QStringList want = KernelWholeDisks();
                          const DeviceTable table = ListDevice();
                          QStringList got;
                          // Slots whose first character is zero are empty and skipped; the rest
                          // keep table order, so the comparison fails on order as well as on
                          // membership.
                          for (int i = 0; i < DeviceTable::kMaxDevices; ++i)
                              if (table[i][0]) got << QString::fromLatin1(table[i]);
                          return Differs("ListDevice", got.join(' '), want.join(' '));
                      }});
}

// Requests that the drive layer sent to the kernel, counted through its ioctl hook.
struct IoctlCount {
    static int sgIo, driveCmd, other;
    // The hook takes no captured state, so the counts live in static members that During resets.
    static int Forward(int fd, unsigned long request, void *arg) {
        if (request == ata::kSgIo)
            ++sgIo;
        else if (request == ata::kHdioDriveCmd)
            ++driveCmd;
        else
            ++other;
        // The request is still passed on, so the drive layer gets real answers while being
        // counted.
        return ioctl(fd, request, arg);
    }
    // Runs f with the hook in place and describes what went to the kernel.
    static QString During(const std::function<void()> &f) {
        // Counts are reset on each run so that one check's requests never add to another's.
        sgIo = driveCmd = other = 0;
        drive_io::SetIoctlHook(Forward);
        f();
        // The hook is removed so that later checks go straight to the kernel uncounted.
        drive_io::SetIoctlHook(nullptr);
        return QString("%1 SG_IO, %2 HDIO_DRIVE_CMD, %3 other").arg(sgIo).arg(driveCmd).arg(other);
    }
};
// Out-of-class definitions of the three static counters.
int IoctlCount::sgIo, IoctlCount::driveCmd, IoctlCount::other;

void AddIdentifyChecks(std::vector<Check> &checks, const Drive &d) {
    const QString r = d.role;
    // IDENTIFY text fields against what qemu was given, blank-padded as ATA pads them.
    checks.push_back(
        {"identify." + r, [d] {
             // IDENTIFY is read again each time the check runs, not when it is added.
             auto id = GetIdentifyData(d.node.toLatin1().constData());
             if (!id) return QString("no IDENTIFY data");
             using namespace identify;
             // Each ATA word holds two characters, so a field of n words is compared with the
             // given text padded to 2n characters; PrintIdentify's third argument picks the form,
             // the padded text with 0 and its uppercase hex with 1.
             return Join({
                 Differs("model", PrintIdentify(id->field(kModelWord), kModelWords),
                         Padded(d.model, 2 * kModelWords)),
                 Differs("serial", PrintIdentify(id->field(kSerialWord), kSerialWords),
                         Padded(d.serial, 2 * kSerialWords)),
                 Differs("firmware", PrintIdentify(id->field(kFirmwareWord), kFirmwareWords),
                         Padded(d.firmware, 2 * kFirmwareWords)),
                 Differs("model (mode 0)", PrintIdentify(id->field(kModelWord), kModelWords, 0),
                         Padded(d.model, 2 * kModelWords)),
                 Differs("model (mode 1)", PrintIdentify(id->field(kModelWord), kModelWords, 1),
                         Hex(Padded(d.model, 2 * kModelWords))),
             });
         }});
    // The same fields as smartctl decodes them (it trims the blanks).
    checks.push_back(
        {"identify.smartctl." + r, [d] {
             // smartctl trims the blanks, so the layer's text is trimmed before the comparison.
             auto id = GetIdentifyData(d.node.toLatin1().constData());
             if (!id) return QString("no IDENTIFY data");
             using namespace identify;
             return Join({
                 Differs("model", PrintIdentify(id->field(kModelWord), kModelWords).trimmed(),
                         d.smart["model_name"].toString()),
                 Differs("serial", PrintIdentify(id->field(kSerialWord), kSerialWords).trimmed(),
                         d.smart["serial_number"].toString()),
                 Differs("firmware",
                         PrintIdentify(id->field(kFirmwareWord), kFirmwareWords).trimmed(),
                         d.smart["firmware_version"].toString()),
             });
         }});
}

void AddSmartChecks(std::vector<Check> &checks, const Drive &d) {
    // Every attribute entry and its threshold against smartctl's table of the drive.
    checks.push_back({"smart." + d.role, [d] {
                          const QByteArray node = d.node.toLatin1();
                          // Both the attribute block and the threshold block must be read; a
                          // missing one fails the check before any comparison.
                          auto data = GetSMARTData(node.constData());
                          auto thresholds = GetSMARTThreshold(node.constData());
                          if (!data || !thresholds) return QString("no SMART data or thresholds");
                          const QJsonArray table =
                              d.smart["ata_smart_attributes"].toObject()["table"].toArray();
                          // An empty smartctl table would leave nothing to compare, so it fails
                          // the check outright.
                          if (table.isEmpty()) return QString("smartctl read no attributes");
                          QStringList ids, wantIds, diffs;
                          // Entries with attribute number zero are unused slots and are left out
                          // of the list of numbers.
                          for (const SMARTAttributeEntry &e : data->entries)
                              if (e.attr_id) ids << QString::number(e.attr_id);
                          for (const QJsonValue &v : table) {
                              const QJsonObject a = v.toObject();
                              // smartctl's number is cast to one byte, as an attribute number is
                              // stored in the block.
                              const auto id = static_cast<unsigned char>(a["id"].toInt());
                              wantIds << QString::number(id);
                              const QString at = QString("attribute %1 ").arg(id);
                              // Raw values arrive as JSON numbers, that is doubles, which hold a
                              // 48-bit raw value exactly before the cast back to uint64_t.
                              diffs << Join({
                                  Differs(at + "value", GetSMARTValue(*data, id, 3, 1),
                                          uint64_t(a["value"].toInt())),
                                  Differs(at + "worst", GetSMARTValue(*data, id, 4, 1),
                                          uint64_t(a["worst"].toInt())),
                                  Differs(at + "raw", GetSMARTValue(*data, id, 5, 6),
                                          uint64_t(a["raw"].toObject()["value"].toDouble())),
                                  Differs(at + "threshold", GetSMARTValue(*thresholds, id, 1, 1),
                                          uint64_t(a["thresh"].toInt())),
                              });
                          }
                          // Both lists keep their own order, so the layer must report the
                          // attributes in smartctl's order.
                          diffs << Differs("attribute numbers", ids.join(' '), wantIds.join(' '));
                          // Matches yield empty strings, which are dropped so that only real
                          // differences are joined.
                          diffs.removeAll(QString());
                          return diffs.join("; ");
                      }});
}

// libata translates the pass-through itself, so the fallback is never needed.
void AddPassThroughCheck(std::vector<Check> &checks, const Drive &d) {
    checks.push_back({"passthrough." + d.role, [d] {
                          const QByteArray node = d.node.toLatin1();
                          // Three reads under the hook; the expected text allows exactly one SG_IO
                          // per read and no other request.
                          const QString sent = IoctlCount::During([&] {
                              GetIdentifyData(node.constData());
                              GetSMARTData(node.constData());
                              GetSMARTThreshold(node.constData());
                          });
                          return Differs("requests", sent, "3 SG_IO, 0 HDIO_DRIVE_CMD, 0 other");
                      }});
}

void AddCapacityCheck(std::vector<Check> &checks, const Drive &d) {
    checks.push_back({"capacity." + d.role, [d] {
                          // The expected count is the drive's size in 512-byte sectors, so
                          // 1073741824 bytes must give 2097152.
                          return Differs("GetTotalLBA",
                                         uint64_t(GetTotalLBA(d.node.toLatin1().constData())),
                                         d.bytes / 512);
                      }});
}

std::vector<Check> AllChecks(const std::vector<Drive> &drives) {
    std::vector<Check> checks;
    // drives is captured by reference, so the vector must outlive every run of this check; the
    // other checks copy their Drive.
    checks.push_back({"drives.found", [&drives] { return DrivesFound(drives); }});
    AddDeviceListChecks(checks);
    for (const Drive &d : drives) {
        // Only ATA drives get the IDENTIFY, SMART and pass-through checks; every drive, the SCSI
        // disk included, gets the capacity check.
        if (d.ata()) {
            AddIdentifyChecks(checks, d);
            AddSmartChecks(checks, d);
            AddPassThroughCheck(checks, d);
        }
        AddCapacityCheck(checks, d);
    }

    // Find's result is dereferenced unchecked, so each of the five roles must be present in
    // drives.
    const Drive served = *Find(drives, "served");
    const Drive other = *Find(drives, "other");
    const Drive parted = *Find(drives, "parted");
    const Drive whole = *Find(drives, "whole");
    const Drive scsi = *Find(drives, "scsi");

    checks.push_back({"rules.served", [served, other] {
                          auto yes = GetIdentifyData(served.node.toLatin1().constData());
                          auto no = GetIdentifyData(other.node.toLatin1().constData());
                          // The rule must accept the served drive and reject the other one.
                          return Join({Differs("served drive", IsServedDrive(yes.get()), 1),
                                       Differs("other drive", IsServedDrive(no.get()), 0)});
                      }});
    checks.push_back({"rules.firmware", [served] {
                          auto id = GetIdentifyData(served.node.toLatin1().constData());
                          if (!id) return QString("no IDENTIFY data");
                          const QString fw = PrintIdentify(id->field(identify::kFirmwareWord),
                                                           identify::kFirmwareWords);
                          // The served drive's firmware text, as PrintIdentify gives it, must fall
                          // into the S9F family.
                          return Differs("family of " + fw, int(GetFirmwareFamily(fw)),
                                         int(FirmwareFamily::S9F));
                      }});

    // Free space against statvfs of the mount points that init made.
    checks.push_back({"space.partition", [parted] {
                          return SpaceDiffers(SpaceOf(parted, "1"), StatvfsKiB(kPartMountPoint));
                      }});
    // init mounts the whole disk through a /dev/disk/by-label link.
    checks.push_back({"space.wholedisk", [whole] {
                          const Space s = SpaceOf(whole);
                          QString reserved;
                          // Available space excludes blocks reserved for the superuser, so
                          // available plus used falls below total when there are any; total 100,
                          // used 10, available 85 gives 95 and passes, while 90 would fail.
                          if (s.available + s.used >= s.total)
                              reserved = "no blocks reserved for the superuser";
                          return Join({Differs("mount source", MountSource(kWholeMountPoint),
                                               "/dev/disk/by-label/KWWHOLE"),
                                       SpaceDiffers(s, StatvfsKiB(kWholeMountPoint)), reserved});
                      }});
    // init mounts partition 3 at a path with a blank, which the mount table escapes,
    // and partition 4 at a path past 63 characters.
    checks.push_back({"space.escaped-mount-point", [parted] {
                          return Join(
                              {Differs("mount point as written",
                                       MountPointAsWritten(parted.node + "3"), "/mnt/My\\040Data"),
                               SpaceDiffers(SpaceOf(parted, "3"), StatvfsKiB(kBlanksMountPoint))});
                      }});
    checks.push_back(
        {"space.long-mount-point", [parted] {
             return Join(
                 {Differs("mount point length", uint64_t(std::strlen(kLongMountPoint)) > 63, 1),
                  Differs("mount point as written", MountPointAsWritten(parted.node + "4"),
                          kLongMountPoint),
                  SpaceDiffers(SpaceOf(parted, "4"), StatvfsKiB(kLongMountPoint))});
         }});
    // The free capacity that the recorder reads counts partitions 1, 3 and 4, not the
    // unmounted 2.
    checks.push_back({"capacity.mounted-partitions", [parted] {
                          uint64_t free = 0;
                          for (const char *m : {kPartMountPoint, kBlanksMountPoint, kLongMountPoint}) {
                              const Space s = StatvfsKiB(m);
                              // Free is counted as total minus used, so reserved blocks count as
                              // free; total 1000, used 200 and available 750 add 800, not 750.
                              free += s.total - s.used;
                          }
                          return Differs("MountedFreeCapacity",
                                         MountedFreeCapacity(parted.node.toLatin1().constData()),
                                         free);
                      }});
    // The disk that holds the mounted partition carries no file system itself.
    checks.push_back({"space.partitioned-disk", [parted] {
                          // A disk with only a partition table must report zero for every figure.
                          return SpaceDiffers(SpaceOf(parted), {0, 0, 0});
                      }});
    checks.push_back({"space.unmounted", [parted, served] {
                          // Partition 2 is not mounted and the served drive carries no mounted
                          // file system, so both must report all zeros.
                          return Join({SpaceDiffers(SpaceOf(parted, "2"), {0, 0, 0}),
                                       SpaceDiffers(SpaceOf(served), {0, 0, 0})});
                      }});
    checks.push_back({"blkid.partitions", [parted, whole] {
                          return Join({Differs("partitions of the parted disk",
                                               uint64_t(BlkidPartitions(parted.node)), 4),
                                       Differs("partitions of the whole-disk file system",
                                               uint64_t(BlkidPartitions(whole.node)), 0)});
                      }});

    // The virtio SCSI disk speaks no ATA. Linux 6.1 with qemu's scsi-hd answers the
    // pass-through with status 0x02 (CHECK CONDITION), driver status 0x08 and
    // fixed-format sense 70 00 05 00 00 00 00 0A 00 00 00 00 20 00: ILLEGAL REQUEST,
    // INVALID COMMAND OPERATION CODE; HDIO_DRIVE_CMD fails with EINVAL, "Invalid
    // argument". So: no IDENTIFY data, no SMART blocks, and each SMART read says so once
    // on standard error (the error text depends on which code the pass-through reports).
    checks.push_back({"scsi.identify", [scsi] {
                          // Prints what the kernel answers, for the log only; the result below
                          // does not depend on it.
                          DescribePassThrough(scsi);
                          // The check passes only when no IDENTIFY data comes back from the SCSI
                          // disk.
                          return GetIdentifyData(scsi.node.toLatin1().constData())
                                     ? QString("IDENTIFY data from a SCSI disk")
                                     : QString();
                      }});
    checks.push_back({"scsi.smart", [scsi] {
                          const QByteArray node = scsi.node.toLatin1();
                          bool data = true, thresholds = true;
                          // Both reads run while standard error is captured, so their failure
                          // messages can be matched.
                          const QString said = CaptureStderr([&] {
                              data = GetSMARTData(node.constData()) != nullptr;
                              thresholds = GetSMARTThreshold(node.constData()) != nullptr;
                          });
                          // Compiled once; it accepts exactly two lines, each a leading blank, the
                          // HDIO_DRIVE_CMD(identify) failure text and a newline, one per read.
                          static const QRegularExpression kTwoLines(
                              "^( HDIO_DRIVE_CMD\\(identify\\) failed: [^\\n]+\\n){2}$");
                          return Join({data ? "SMART data from a SCSI disk" : QString(),
                                       thresholds ? "SMART thresholds from a SCSI disk" : QString(),
                                       kTwoLines.match(said).hasMatch()
                                           ? QString()
                                           : "standard error is \"" + said +
                                                 "\", expected one failure line per read"});
                      }});
    // The SCSI disk carries no mounted file system, so all three figures must be zero.
    checks.push_back({"scsi.space", [scsi] { return SpaceDiffers(SpaceOf(scsi), {0, 0, 0}); }});
    return checks;
}

}  // namespace

int main(int argc, char **argv) {
    // RunChecks is given the summary name and AllChecks, which builds the checks from the drives
    // it reads.
    return RunChecks(argc, argv, "vm-checks", AllChecks);
}
