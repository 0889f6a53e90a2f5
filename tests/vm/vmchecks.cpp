/*
 * Gathers what the VM check programs compare and reports their results. ReadDrives joins each row
 * of drives.tsv to a node in two separate ways: by the serial number in init's smartctl JSON
 * files, and by the role init wrote to out/roles. Find and AtNode look drives up, and DrivesFound
 * reports where the two ways disagree. The Differs and Join helpers build failure texts that are
 * empty when a comparison holds. RunChecks reads the drives, requires all five roles, runs the
 * checks in order, prints one line per check and ends with a tally.
 */
#include "vmchecks.h"

#include <sys/statvfs.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <cstdio>

namespace vmcheck {

QString Differs(const QString &what, const QString &got, const QString &want) {
    // For example, Differs("model", "A", "B") gives model is "A", expected "B", while equal values
    // give an empty text, which Join drops.
    return got == want ? QString() : QString("%1 is \"%2\", expected \"%3\"").arg(what, got, want);
}

QString Differs(const QString &what, uint64_t got, uint64_t want) {
    return got == want ? QString() : QString("%1 is %2, expected %3").arg(what).arg(got).arg(want);
}

QString Join(std::initializer_list<QString> parts) {
    QStringList failed;
    for (const QString &p : parts)
        if (!p.isEmpty()) failed << p;
    // Empty exactly when every part was empty, so a check built from Join passes only when all its
    // parts held.
    return failed.join("; ");
}

QString ReadText(const QString &path) {
    QFile f(path);
    // A file that cannot be opened reads as empty text, which callers treat like a file with no
    // lines; Latin-1 turns each byte into one character.
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

QJsonObject ReadJson(const QString &path) {
    // Missing or malformed JSON, or a top level that is not an object, gives an empty object, so
    // lookups in it give undefined values instead of failing.
    return QJsonDocument::fromJson(ReadText(path).toLatin1()).object();
}

std::vector<Drive> ReadDrives(const QString &dir) {
    // The kernel may name the drives in any order: each one is found by the serial
    // number that smartctl read from its node.
    QHash<QString, QString> nodeOfSerial;
    for (const QString &file : QDir(dir + "/out").entryList({"sd*.json"}, QDir::Files)) {
        // A file with no serial is left out, and when two files report the same serial, the one
        // listed later wins.
        const QString serial = ReadJson(dir + "/out/" + file)["serial_number"].toString();
        if (!serial.isEmpty()) nodeOfSerial[serial] = "/dev/" + QFileInfo(file).baseName();
    }
    QHash<QString, QString> nodeOfRole;
    for (const QString &line : ReadText(dir + "/out/roles").split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(' ');
        // Lines without exactly two fields are skipped, and a repeated role keeps the last node
        // given for it.
        if (f.size() == 2) nodeOfRole[f[1]] = "/dev/" + f[0];
    }
    std::vector<Drive> drives;
    for (const QString &line : ReadText(dir + "/drives.tsv").split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split('\t');
        // Rows without exactly five tab-separated fields are skipped; a size that is not a number
        // reads as 0.
        if (f.size() != 5) continue;
        Drive d;
        d.role = f[0];
        d.bytes = f[1].toULongLong();
        d.model = f[2];
        d.serial = f[3];
        d.firmware = f[4];
        // An unmatched serial leaves node empty, which DrivesFound reports, and it also leaves
        // smart an empty object.
        d.node = nodeOfSerial.value(d.serial);
        d.nodeBySize = nodeOfRole.value(d.role);
        if (!d.node.isEmpty())
            d.smart = ReadJson(dir + "/out/" + QFileInfo(d.node).fileName() + ".json");
        drives.push_back(d);
    }
    return drives;
}

const Drive *Find(const std::vector<Drive> &drives, const QString &role) {
    for (const Drive &d : drives)
        if (d.role == role) return &d;
    return nullptr;
}

const Drive *AtNode(const std::vector<Drive> &drives, const QString &node) {
    for (const Drive &d : drives)
        if (!d.node.isEmpty() && d.node == node) return &d;
    return nullptr;
}

QString DrivesFound(const std::vector<Drive> &drives) {
    QStringList failed;
    for (const Drive &d : drives) {
        // A drive with no node is reported once, without the size comparison.
        if (d.node.isEmpty())
            failed << QString("smartctl read serial %1 (%2) from no node").arg(d.serial, d.role);
        else if (d.node != d.nodeBySize)
            failed << QString("%1 has serial %2 (%3) but the size of %4")
                          .arg(d.node, d.serial, d.role, d.nodeBySize);
    }
    return failed.join("; ");
}

QStringList KernelWholeDisks() {
    QStringList nodes;
    for (const QString &name : QDir("/sys/block").entryList({"sd*"}, QDir::AllEntries))
        nodes << "/dev/" + name;
    // Sorting makes the order independent of how /sys/block lists its entries.
    nodes.sort();
    return nodes;
}

QString Padded(const QString &text, int chars) {
    // A text longer than chars is returned whole, not cut.
    return text.leftJustified(chars, ' ');
}

Space StatvfsKiB(const char *mountPoint) {
    struct statvfs st;
    if (statvfs(mountPoint, &st) != 0) return {0, 0, 0};
    const uint64_t f = st.f_frsize;
    // Used counts every block that is not free, while available counts only the blocks
    // unprivileged users may take, so available plus used can fall short of total. For example,
    // 1000 blocks of 4096 bytes give a total of 4000 KiB.
    return {st.f_bavail * f / 1024, (st.f_blocks - st.f_bfree) * f / 1024, st.f_blocks * f / 1024};
}

int RunChecks(int argc, char **argv, const char *summary,
              const std::function<std::vector<Check>(const std::vector<Drive> &)> &makeChecks) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::vector<Drive> drives = ReadDrives(QString::fromLocal8Bit(argv[1]));
    // A missing role stops the program before any check runs, and it still prints the summary
    // line.
    for (const char *role : {"served", "other", "parted", "whole", "scsi"}) {
        if (!Find(drives, role)) {
            std::printf("FAIL drives.table: no %s drive in drives.tsv\n", role);
            std::printf("%s: 0 passed, 1 failed\n", summary);
            return 1;
        }
    }
    int passed = 0, failed = 0;
    for (const Check &c : makeChecks(drives)) {
        const QString detail = c.run();
        if (detail.isEmpty()) {
            std::printf("PASS %s\n", qPrintable(c.name));
            ++passed;
        } else {
            std::printf("FAIL %s: %s\n", qPrintable(c.name), qPrintable(detail));
            ++failed;
        }
        // Each result line is written out before the next check starts.
        std::fflush(stdout);
    }
    std::printf("%s: %d passed, %d failed\n", summary, passed, failed);
    // Any failed check gives 1; a missing DIR gave 2 above.
    return failed ? 1 : 0;
}

}  // namespace vmcheck
