/*
 * Drives the device-listing, node-size, mount-line parsing and free-space functions against a
 * FakeDriveBus, which gives each test a temporary folder of nodes, a listing and a mount table.
 * Listing tests check that DeviceCount and ListDevice agree, and that every table entry past the
 * count stays empty. Size tests read GetTotalLBA's result and what it prints on standard output.
 * Space tests go through GetSpace, which matches a device path to a line of the fake mount table
 * and reads a real mount point found by ownMountPoint. Tests that change the listing command or
 * the mount-table path through drive_io set them again before they end.
 */
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

#include <QtTest>
#include <atomic>
#include <cstring>
#include <string>

#include "capture.h"
#include "devices.h"
#include "fakedrive.h"
#include "sysio.h"

namespace {

// Counts runs of the SIGUSR1 handler installed in signalDuringTheListing; being atomic, the
// handler's increment and the test's reset and load are each single operations.
std::atomic<int> gSignalsNoted{0};

// Copies the first count entries of a table into a list that QCOMPARE can print; each entry is
// read as NUL-terminated bytes in the local 8-bit encoding.
QStringList tableOf(const DeviceTable &table, int count) {
    QStringList out;
    for (int i = 0; i < count; ++i) out << QString::fromLocal8Bit(table[i]);
    return out;
}

// True when every entry from index from up to DeviceTable::kMaxDevices starts with a NUL byte, so
// ListDevice wrote no name past the counted ones; with from at 0 the whole table must be empty.
bool restIsEmpty(const DeviceTable &table, int from) {
    for (int i = from; i < DeviceTable::kMaxDevices; ++i) {
        if (table[i][0] != '\0') return false;
    }
    return true;
}

// The mount point of the file system that holds this test program.
QString ownMountPoint() {
    QString dir = QCoreApplication::applicationDirPath();
    struct stat here;
    // An empty result means the program's own folder could not be stat'ed; mountMatch rejects it
    // with QVERIFY.
    if (::stat(QFile::encodeName(dir).constData(), &here) != 0) return QString();
    // Climbs one folder at a time while the parent has the same st_dev, so the last folder before
    // the device changes, or "/", is the mount point. Example: a program in /home/u/build on a
    // file system mounted at /home stops at /home, because "/" has another st_dev.
    while (dir != "/") {
        const QString parent = QFileInfo(dir).path();
        struct stat up;
        // A parent that cannot be stat'ed also ends the climb, keeping the deepest folder reached.
        if (::stat(QFile::encodeName(parent).constData(), &up) != 0 || up.st_dev != here.st_dev)
            break;
        dir = parent;
    }
    return dir;
}

// Holds GetSpace's three outputs; each starts at zero so the struct never holds an indeterminate
// value.
struct Space {
    uint64_t available = 0, used = 0, total = 0;
};

// Passes the path in the local 8-bit encoding; spaceOfRealFileSystem shows the figures equal
// statvfs block counts times f_frsize divided by 1024, so they are in KiB.
Space spaceOf(const QString &path) {
    Space s;
    GetSpace(path.toLocal8Bit().constData(), &s.available, &s.used, &s.total);
    return s;
}

}  // namespace

class TestDevices : public QObject {
    Q_OBJECT

private slots:
    // Of the four nodes only sda and sdb count: sda1 and sda2 carry digits, which the
    // listing-limit rows show exclude a line. Names come in listing order and entries from 2 on
    // stay empty.
    void wholeDisksFromListing() {
        FakeDriveBus bus;
        bus.addDrive("sda");
        bus.addListedNode("sda1");
        bus.addListedNode("sda2");
        bus.addDrive("sdb");
        QCOMPARE(DeviceCount(), 2);
        const DeviceTable table = ListDevice();
        QCOMPARE(tableOf(table, 2), QStringList({bus.dir() + "/sda", bus.dir() + "/sdb"}));
        QVERIFY(restIsEmpty(table, 2));
    }

    // Count and table agree whatever the listing holds, and never pass the table.
    void listingLimits_data() {
        QTest::addColumn<QStringList>("names");  // appended to dir()/, or whole lines from "!"
        QTest::addColumn<QStringList>("expected");
        // Builds sda through sdq, seventeen names, and the expected sixteen that stop at sdp.
        QStringList seventeen, sixteen;
        for (char c = 'a'; c <= 'q'; ++c) {
            seventeen << QString("sd") + c;
            if (c < 'q') sixteen << QString("sd") + c;
        }
        QTest::newRow("a 17th disk is left out") << seventeen << sixteen;
        // dir() is 11 characters, so a 7-character name makes a 19-character path.
        QTest::newRow("19 characters fit, 20 do not")
            << QStringList({"sdlongx", "sdlongxy", "sdb"}) << QStringList({"sdlongx", "sdb"});
        // Lines marked "!" go into the listing as written: 255 x's then /dev/sdz make one
        // 263-character line whose tail must not come back as a device, while sdc after it is
        // still listed.
        QTest::newRow("an over-long line is one line, not pieces")
            << QStringList({"!" + QString(255, 'x') + "/dev/sdz", "sdc"}) << QStringList({"sdc"});
        // The zero byte follows /dev/sdq, so a reader stopping there would see a plausible device;
        // the whole 269-character line must still be dropped.
        QTest::newRow("a zero byte does not split an over-long line")
            << QStringList({"!/dev/sdq" + QString(QChar(0)) + QString(260, 'x'), "sdc"})
            << QStringList({"sdc"});
        QTest::newRow("nothing listed") << QStringList() << QStringList();
        // In /dev0/sdb the digit sits in a folder name, not at the end, and the line is still left
        // out.
        QTest::newRow("digits anywhere exclude")
            << QStringList({"sda", "!/dev0/sdb", "sdc"}) << QStringList({"sda", "sdc"});
    }
    void listingLimits() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, expected);
        FakeDriveBus bus;
        // The 19/20-character row rests on this length: 11 + "/" + "sdlongx" makes 19.
        QCOMPARE(bus.dir().size(), 11);
        QStringList lines, paths;
        for (const QString &n : names)
            lines << (n.startsWith('!') ? n.mid(1) : bus.dir() + '/' + n);
        for (const QString &n : expected) paths << bus.dir() + '/' + n;
        bus.setListing(lines);
        // The count comes first and ListDevice runs the listing again; the table must hold exactly
        // count names with the rest blank.
        const int count = DeviceCount();
        QCOMPARE(count, paths.size());
        const DeviceTable table = ListDevice();
        QCOMPARE(tableOf(table, count), paths);
        QVERIFY(restIsEmpty(table, count));
    }

    void listingCommandFails() {
        FakeDriveBus bus;
        // "exit 3" prints nothing and exits non-zero; a zero count and an all-empty table are
        // expected.
        drive_io::SetDeviceListCommand("exit 3");
        QCOMPARE(DeviceCount(), 0);
        QVERIFY(restIsEmpty(ListDevice(), 0));
        drive_io::SetDeviceListCommand(nullptr);
    }

    // A signal that interrupts the wait for the listing's next line (a child process
    // ending, whose handler does not restart the read) does not end the listing. The
    // listing sends it once this thread waits for that line.
    void signalDuringTheListing() {
        FakeDriveBus bus;
        // noted installs the counting handler; before receives the old action so it can be put
        // back after the listing.
        struct sigaction noted = {};
        struct sigaction before = {};
        // A lambda without captures converts to the plain function pointer that sa_handler takes.
        noted.sa_handler = [](int) { ++gSignalsNoted; };
        sigemptyset(&noted.sa_mask);
        noted.sa_flags = 0;  // no SA_RESTART: the read fails with EINTR
        QVERIFY(::sigaction(SIGUSR1, &noted, &before) == 0);
        // Reset after installing, so only the signal sent by the listing command is counted.
        gSignalsNoted = 0;
        // Field 3 of /proc/PID/task/TID/stat is the thread's state, S while it waits.
        const QByteArray command =
            QString(
                "echo %1/sda; s=/proc/$PPID/task/%2/stat; i=0; "
                "while [ \"$(cut -d' ' -f3 $s)\" != S ] && [ $i -lt 3000 ]; do "
                "sleep 0.01; i=$((i+1)); done; kill -USR1 $PPID; sleep 0.2; echo %1/sdb")
                .arg(bus.dir())
                .arg(qlonglong(::gettid()))
                .toLocal8Bit();
        // The command prints sda, polls this thread's state every 10 ms for up to 3000 tries
        // (about 30 s) until it reads S, sends SIGUSR1 to its parent, the test process, waits 0.2
        // s and prints sdb. %2 is this thread's id from gettid, so the poll watches the thread
        // that reads the listing.
        drive_io::SetDeviceListCommand(command.constData());
        // ListDevice blocks reading the command's output here, and the signal arrives while it
        // waits between sda and sdb.
        const DeviceTable table = ListDevice();
        drive_io::SetDeviceListCommand(nullptr);
        ::sigaction(SIGUSR1, &before, nullptr);

        // One handled signal, and both names in the table, show the interrupted read went on
        // instead of ending the listing after sda.
        QCOMPARE(gSignalsNoted.load(), 1);
        QCOMPARE(tableOf(table, 2), QStringList({bus.dir() + "/sda", bus.dir() + "/sdb"}));
    }

    void totalLba_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qint64>("sectors");
        // 3 << 40 bytes divided by 512 (2^9) gives 3 << 31 = 6442450944 sectors, too many for a
        // 32-bit unsigned count.
        QTest::newRow("3 TiB, past 32 bits") << (Q_INT64_C(3) << 40) << (Q_INT64_C(3) << 31);
        // 4095 bytes hold 7 whole sectors; the other 511 bytes are dropped, not rounded up.
        QTest::newRow("not a multiple of 512") << qint64(7 * 512 + 511) << qint64(7);
        QTest::newRow("under one sector") << qint64(100) << qint64(0);
        QTest::newRow("empty") << qint64(0) << qint64(0);
        // -1: a FIFO, which opens for reading and writing but cannot seek.
        QTest::newRow("seek fails") << qint64(-1) << qint64(0);
    }
    void totalLba() {
        QFETCH(qint64, bytes);
        QFETCH(qint64, sectors);
        FakeDriveBus bus;
        // A FIFO is made at sdf when bytes is negative; otherwise node becomes the path of a drive
        // sda of the given size.
        QByteArray node = (bus.dir() + "/sdf").toLocal8Bit();
        if (bytes < 0)
            QCOMPARE(::mkfifo(node.constData(), 0600), 0);
        else
            node = bus.addDrive("sda", bytes).pathBytes();
        // The captured standard output must stay empty for every node that opens, including the
        // FIFO, whose seek fails and gives 0.
        CapturedStream out(STDOUT_FILENO);
        QCOMPARE(GetTotalLBA(node.constData()), sectors);
        QCOMPARE(out.text(), QByteArray());
    }

    void totalLbaWithoutNode() {
        FakeDriveBus bus;
        CapturedStream out(STDOUT_FILENO);
        // A missing node gives -1 and one "device open error" line on standard output.
        QCOMPARE(GetTotalLBA((bus.dir() + "/sdz").toLocal8Bit().constData()), Q_INT64_C(-1));
        QCOMPARE(out.text(), QByteArray("device open error\n"));
        // Opened for writing: a node that only reads, here a directory, is refused too.
        QCOMPARE(GetTotalLBA(bus.dir().toLocal8Bit().constData()), Q_INT64_C(-1));
        // The captured text builds up across calls, so the second refusal adds a second identical
        // line.
        QCOMPARE(out.text(), QByteArray("device open error\ndevice open error\n"));
    }

    void sysPath_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QByteArray>("mountPoint");
        // The source comes back as the first blank-separated field and the mount point as the
        // second; the rest of the line is ignored.
        QTest::newRow("mtab line") << QByteArray("/dev/sda1 /boot ext4 rw,relatime 0 0\n")
                                   << QByteArray("/dev/sda1") << QByteArray("/boot");
        QTest::newRow("two fields and a newline")
            << QByteArray("/dev/sdb /mnt\n") << QByteArray("/dev/sdb") << QByteArray("/mnt");
        // With one field the mount point comes back empty, replacing "stale".
        QTest::newRow("one field") << QByteArray("none") << QByteArray("none") << QByteArray();
        QTest::newRow("empty line") << QByteArray("\n") << QByteArray() << QByteArray();
        // Fields of 300 and 500 characters come back whole, not cut to a fixed length.
        QTest::newRow("fields of any length")
            << "/" + QByteArray(300, 's') + " /" + QByteArray(500, 'm') + " ext4\n"
            << "/" + QByteArray(300, 's') << "/" + QByteArray(500, 'm');
        // The kernel's escapes of a blank, tab, line feed and backslash.
        QTest::newRow("blank in the mount point")
            << QByteArray("/dev/sdb1 /media/user/My\\040Data ext4 rw 0 0\n")
            << QByteArray("/dev/sdb1") << QByteArray("/media/user/My Data");
        // \011, \012 and \134 are three-digit octal escapes, decoded to tab, line feed and
        // backslash inside the mount point.
        QTest::newRow("tab, line feed and backslash")
            << QByteArray("/dev/sdb1 /mnt/a\\011b\\012c\\134d ext4\n") << QByteArray("/dev/sdb1")
            << QByteArray("/mnt/a\tb\nc\\d");
        QTest::newRow("escaped source")
            << QByteArray("/dev/disk/by-label/My\\040Disk /mnt/x ext4\n")
            << QByteArray("/dev/disk/by-label/My Disk") << QByteArray("/mnt/x");
        // \134 becomes a backslash and the 040 after it stays text: a decoded byte never starts a
        // new escape.
        QTest::newRow("a decoded backslash starts no escape")
            << QByteArray("/dev/sdb1 /mnt/\\134040 ext4\n") << QByteArray("/dev/sdb1")
            << QByteArray("/mnt/\\040");
        // \04 has only two digits before the blank, so it is kept as written.
        QTest::newRow("an escape cut short at the field end")
            << QByteArray("/dev/sdb1 /m\\04 x") << QByteArray("/dev/sdb1") << QByteArray("/m\\04");
        // An escape needs three octal digits giving 1 to 255: \08 holds an 8, \400 is 256 and \000
        // is zero, so all three stay literal.
        QTest::newRow("no escapes: not octal, past a byte, zero")
            << QByteArray("\\08x\\400\\000 /m") << QByteArray("\\08x\\400\\000")
            << QByteArray("/m");
    }
    void sysPath() {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, mountPoint);
        // Both outputs start as "stale", so rows that expect an empty string show GetSysPath
        // overwrites them.
        std::string s = "stale", m = "stale";
        GetSysPath(line.constData(), &s, &m);
        QCOMPARE(QByteArray::fromStdString(s), source);
        QCOMPARE(QByteArray::fromStdString(m), mountPoint);
    }

    void linkCheck_data() {
        QTest::addColumn<QString>("target");  // "" = a plain file, no link
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("expected");
        // The link sits in disk/by-uuid, so ../../sdb1 names sdb1 in dir(), and its node name
        // matches /dev/sdb1.
        QTest::newRow("by-uuid style link") << "../../sdb1" << QByteArray("/dev/sdb1") << 1;
        // A link to sdb1 does not count for sdb, nor sdd1 for sda: the whole node name must match,
        // not a prefix.
        QTest::newRow("link to the partition is not the disk")
            << "../../sdb1" << QByteArray("/dev/sdb") << 0;
        QTest::newRow("not taken for a similar name")
            << "../../sdd1" << QByteArray("/dev/sda") << 0;
        // A target with no folder part still matches by its node name alone.
        QTest::newRow("bare target") << "sdc" << QByteArray("/dev/sdc") << 1;
        QTest::newRow("not a link") << "" << QByteArray("/dev/sdb1") << 0;
        QTest::newRow("empty device path") << "../../sdb1" << QByteArray() << 0;
    }
    void linkCheck() {
        QFETCH(QString, target);
        QFETCH(QByteArray, device);
        QFETCH(int, expected);
        FakeDriveBus bus;
        QString source = bus.dir() + "/plain";
        // An empty target makes source a plain listed node; otherwise source is the link path
        // addLink returns.
        if (target.isEmpty()) {
            bus.addListedNode("plain");
        } else {
            source = bus.addLink("disk/by-uuid/0a1b-2c3d", target);
        }
        QCOMPARE(realCheck(source.toLocal8Bit().constData(), device.constData()), expected);
    }

    // Which mount-table line belongs to a device path. $M is a real mount point,
    // $D the bus's folder and the working directory, $L a folder in it whose path
    // is longer than 63 characters; a line whose mount point is missing reads as 0, 0, 0.
    void mountMatch_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("mounted");
        // A row is mounted when the line's source equals the path, or is a link whose node name
        // equals it, and the line's mount point exists; statvfs of $M then gives a nonzero total.
        QTest::newRow("partition, its own line") << "/dev/sdd1 $M ext4 rw 0 0\n"
                                                 << "/dev/sdd1" << true;
        QTest::newRow("whole disk, not its partition's line") << "/dev/sdd1 $M ext4 rw 0 0\n"
                                                              << "/dev/sdd" << false;
        QTest::newRow("sda is not sdd1") << "/dev/sdd1 $M ext4 rw 0 0\n"
                                         << "/dev/sda" << false;
        // /dev/sda1 must not match /dev/sda10 by prefix.
        QTest::newRow("sda1 is not sda10") << "/dev/sda10 $M ext4 rw 0 0\n"
                                           << "/dev/sda1" << false;
        QTest::newRow("disk without partition table") << "/dev/sdb $M ext4 rw 0 0\n"
                                                      << "/dev/sdb" << true;
        // The second line starts with a blank, so its source is empty, and an empty path must not
        // match it.
        QTest::newRow("empty path") << "/dev/sdb $M ext4 rw 0 0\n $M\n"
                                    << "" << false;
        // The first /dev/sdb line names a missing mount point; the zeros show the search stops
        // there and never reaches the good second line.
        QTest::newRow("first matching line ends the search")
            << "/dev/sdb /nonexistent/x ext4 rw 0 0\n/dev/sdb $M ext4 rw 0 0\n"
            << "/dev/sdb" << false;
        // The proc and sdc lines are passed over before the sdb line gives a nonzero total.
        QTest::newRow("later line found")
            << "proc /proc proc rw 0 0\n/dev/sdc /nonexistent/x ext4 rw 0 0\n/dev/sdb $M ext4\n"
            << "/dev/sdb" << true;
        // mountMatch links disk/by-uuid/0a1b-2c3d to ../../sdb1, so /dev/sdb1 matches through the
        // link.
        QTest::newRow("by-uuid link counts by its node")
            << "$D/disk/by-uuid/0a1b-2c3d $M ext4 rw 0 0\n"
            << "/dev/sdb1" << true;
        QTest::newRow("by-uuid link, not the disk") << "$D/disk/by-uuid/0a1b-2c3d $M ext4 rw 0 0\n"
                                                    << "/dev/sdb" << false;
        // After the 4100 x's come /dev/sdb and $M; since the line is skipped whole, no tail of it
        // is read as a line of its own.
        QTest::newRow("line past 4095 characters is skipped whole")
            << QString(4100, 'x') + " /dev/sdb $M ext4\n"
            << "/dev/sdb" << false;
        // "junk", a zero byte and 4090 y's put /dev/sdb past character 4095; a reader stopping at
        // the zero byte would see a short line.
        QTest::newRow("a zero byte does not split an over-long line")
            << "junk" + QString(QChar(0)) + QString(4090, 'y') + "/dev/sdb $M ext4\n"
            << "/dev/sdb" << false;
        // The 75-character source matches the same 75-character path, so sources are not cut at
        // 63.
        QTest::newRow("source past 63 characters") << "/dev/" + QString(70, 'q') + " $M ext4\n"
                                                   << "/dev/" + QString(70, 'q') << true;
        // $L is 11 + "/" + 60 m's, 72 characters.
        QTest::newRow("mount point past 63 characters") << "/dev/sdb $L ext4\n"
                                                        << "/dev/sdb" << true;
        // The mount point decodes to $D/My Data Disk, which mountMatch creates; left undecoded it
        // would name a missing folder and give zeros.
        QTest::newRow("escaped blanks in the mount point")
            << "/dev/sdb $D/My\\040Data\\040Disk ext4 rw 0 0\n"
            << "/dev/sdb" << true;
        // by-label/My\040Disk decodes to the "My Disk" link that mountMatch makes to sdb1.
        QTest::newRow("escaped blank in a link source")
            << "$D/disk/by-label/My\\040Disk $M ext4 rw 0 0\n"
            << "/dev/sdb1" << true;
        // $D is the working directory, which holds a link named tmpfs to sdb1.
        QTest::newRow("relative source is not followed") << "tmpfs $M tmpfs rw 0 0\n"
                                                         << "/dev/sdb1" << false;
    }
    void mountMatch() {
        QFETCH(QString, table);
        QFETCH(QString, path);
        QFETCH(bool, mounted);
        // $M is the real mount point that holds this program, so statvfs of it gives a nonzero
        // total.
        const QString mountPoint = ownMountPoint();
        QVERIFY(!mountPoint.isEmpty());
        FakeDriveBus bus;
        bus.addLink("disk/by-uuid/0a1b-2c3d", "../../sdb1");
        bus.addLink("disk/by-label/My Disk", "../../sdb1");
        // The tmpfs link in $D points at sdb1, so following the relative source from the working
        // directory would wrongly match /dev/sdb1.
        bus.addLink("tmpfs", "sdb1");
        const QString longFolder = bus.dir() + "/" + QString(60, 'm');
        QVERIFY(QDir().mkpath(longFolder));
        QVERIFY(QDir().mkpath(bus.dir() + "/My Data Disk"));
        table.replace("$M", mountPoint).replace("$L", longFolder).replace("$D", bus.dir());
        bus.setMountTable(table);
        const QString workingDir = QDir::currentPath();
        // bus.dir() becomes the working directory so a relative source would resolve to the tmpfs
        // link; the old directory is restored right after spaceOf.
        QVERIFY(QDir::setCurrent(bus.dir()));
        const Space s = spaceOf(path);
        QDir::setCurrent(workingDir);
        // A nonzero total marks a match; unmatched rows must also leave available and used at 0.
        QCOMPARE(s.total != 0, mounted);
        if (!mounted) QVERIFY(s.available == 0 && s.used == 0);
    }

    void noMountTable() {
        FakeDriveBus bus;
        bus.setMountTable("/dev/sdb " + ownMountPoint() + " ext4 rw 0 0\n");
        // This first call shows the table itself matches, so the zeros after pointing at a missing
        // file come from the table being gone.
        QVERIFY(spaceOf("/dev/sdb").total != 0);
        const QByteArray missing = (bus.dir() + "/missing").toLocal8Bit();
        const QByteArray table = bus.mountTablePath().toLocal8Bit();
        // missing and table keep their bytes alive while drive_io holds the path.
        drive_io::SetMountTablePath(missing.constData());
        const Space s = spaceOf("/dev/sdb");
        drive_io::SetMountTablePath(table.constData());
        QVERIFY(s.total == 0 && s.used == 0 && s.available == 0);
    }

    // Against this machine's own file system, reserved blocks and all.
    void spaceOfRealFileSystem() {
        const QString mountPoint = ownMountPoint();
        FakeDriveBus bus;
        bus.addListedNode("sdba");
        bus.setMountTable(bus.dir() + "/sdba " + mountPoint + " ext4 rw 0 0\n");
        struct statvfs before, after;
        // statvfs before and after spaceOf brackets the figures, since other writers can change
        // free space in between.
        QCOMPARE(::statvfs(QFile::encodeName(mountPoint).constData(), &before), 0);
        const Space s = spaceOf(bus.dir() + "/sdba");
        QCOMPARE(::statvfs(QFile::encodeName(mountPoint).constData(), &after), 0);

        // f_frsize is the unit of f_blocks, f_bfree and f_bavail, so count × f is bytes and /1024
        // is KiB: 1000 blocks of 4096 bytes give 4000 KiB.
        const uint64_t f = before.f_frsize;
        QCOMPARE(s.total, uint64_t(before.f_blocks) * f / 1024);
        QVERIFY(s.total >= s.used && s.total >= s.available);
        // Others may write to it meanwhile: the figures lie between the two looks.
        const uint64_t avail1 = uint64_t(before.f_bavail) * f / 1024;
        const uint64_t avail2 = uint64_t(after.f_bavail) * f / 1024;
        QVERIFY(s.available >= std::min(avail1, avail2) && s.available <= std::max(avail1, avail2));
        // Reserved blocks are free but not available: f_bfree − f_bavail. When there are some,
        // total − available − used leaves that gap.
        const uint64_t reserved = uint64_t(before.f_bfree - before.f_bavail) * f / 1024;
        if (reserved > 0) {
            QVERIFY(s.available + s.used < s.total);
            const uint64_t gap = s.total - s.available - s.used;
            const uint64_t drift = avail1 > avail2 ? avail1 - avail2 : avail2 - avail1;
            // The gap may differ from reserved by the drift between the two looks plus 2 KiB,
            // covering each figure's separate rounding down to whole KiB.
            QVERIFY2(gap + drift + 2 >= reserved && gap <= reserved + drift + 2,
                     qPrintable(QString("gap %1, reserved %2").arg(gap).arg(reserved)));
        } else {
            QWARN("this file system reserves no blocks");
        }
    }

    void unmountedPartition() {
        FakeDriveBus bus;
        bus.addListedNode("sdca");
        // The mount table names only /dev/sdb, so sdca has no line and every figure stays 0,
        // though its node exists.
        bus.setMountTable("/dev/sdb " + ownMountPoint() + " ext4 rw 0 0\n");
        const Space s = spaceOf(bus.dir() + "/sdca");
        QVERIFY(s.total == 0 && s.used == 0 && s.available == 0);
    }
};

// QTEST_GUILESS_MAIN builds the QCoreApplication that applicationDirPath in ownMountPoint needs.
QTEST_GUILESS_MAIN(TestDevices)
#include "test_devices.moc"
