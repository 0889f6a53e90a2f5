// The disk-information page over fake drives and real partition tables.
#include <sys/statvfs.h>

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QProcess>
#include <QSpacerItem>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <thread>

#include "diskinfomenu.h"
#include "fakedrive.h"
#include "layoutfonts.h"
#include "qroundprogressbar.h"

namespace {

// One mebibyte in bytes; 64 * kMiB gives the 131072 sectors of 512 bytes that identity expects.
constexpr qint64 kMiB = 1024 * 1024;
const char *const kMounted = "/";  // a real mount point whose figures the page shows

// In KiB, compared with the page's GB figures through Gb.
struct Space {
    uint64_t used = 0, total = 0;  // KiB
};

// used counts every block that is not free, reserved ones included. Example: 1000 blocks of 4096
// bytes with 200 free give total 4000 KiB and used 3200 KiB. A failed statvfs gives zeros.
Space SpaceOf(const char *mountPoint) {
    struct statvfs s {};
    if (statvfs(mountPoint, &s) != 0) return {};
    const uint64_t total = uint64_t(s.f_blocks) * s.f_frsize;
    return {(total - uint64_t(s.f_bfree) * s.f_frsize) / 1024, total / 1024};
}

// KiB divided by 2^20: 10485760 KiB gives 10.0, the scale of the page's "GB" labels.
double Gb(uint64_t kib) {
    return kib / 1048576.0;
}

// Writes a partition table into a drive's node with the real sfdisk.
void Partition(const QString &node, const QString &script) {
    QProcess sfdisk;
    // The script goes in on standard input; --no-reread and --no-tell-kernel keep sfdisk from
    // asking the kernel to reread the node's table. A non-zero exit shows sfdisk's error output as
    // the failure message.
    sfdisk.start("sfdisk", {"-q", "--no-reread", "--no-tell-kernel", node});
    QVERIFY(sfdisk.waitForStarted());
    sfdisk.write(script.toUtf8());
    sfdisk.closeWriteChannel();
    QVERIFY(sfdisk.waitForFinished());
    QVERIFY2(sfdisk.exitCode() == 0, sfdisk.readAllStandardError().constData());
}

void MakeFileSystem(const QString &node) {
    // -F lets mkfs.ext4 write one file system over the whole node without asking; -q keeps it
    // quiet.
    QCOMPARE(QProcess::execute("mkfs.ext4", {"-q", "-F", node}), 0);
}

QString MountLine(const QString &source, const char *mountPoint) {
    // One mount-table line whose first two fields are the source and mount point, the fields
    // GetSysPath splits out.
    return QString("%1 %2 ext4 rw,relatime 0 0\n").arg(source, mountPoint);
}

// Like a card reader: the pass-through is refused and there is no fallback.
void RefusePassThrough(FakeDrive &d) {
    d.fault = FakeDrive::Fault::IoctlErrno;
    d.faultErrno = EINVAL;
}

FakeDrive &ServedDrive(FakeDriveBus &bus, const QString &name, const QString &model,
                       qint64 size = 64 * kMiB) {
    // Every served drive gives the same known identity: word 76 = 0x010E reads "SATA Gen3 (6.0
    // Gb/s)", "Serial ATA" and NCQ alone; word 80 = 0x07F0 reads ACS-3; attribute 0xC2 with raw 33
    // shows 33 in the Celsius label.
    FakeDrive &d = bus.addDrive(name, size);
    d.model(model).serial("SN-" + name.toUpper()).firmware("SBFM61.3");
    d.identifyWord(76, 0x010E).identifyWord(80, 0x07F0).attribute(0xC2, 100, 100, 33);
    return d;
}

// Plays the main window's two combo-box slots and logs every index change the
// page reports, with the length of DevicePathList at that moment.
class IndexRecorder : public QObject {
public:
    explicit IndexRecorder(DiskInfoMenu &menu) : menu_(menu) {
        // QOverload picks the int form of currentIndexChanged for both combos.
        connect(menu.DeviceCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &IndexRecorder::DeviceChang);
        connect(menu.PartitionCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &IndexRecorder::PartitionTables);
    }

    QStringList log;
    int deviceChanges = 0;  // runs that named a listed drive

private:
    void DeviceChang(int idx) {
        // Logged before the bounds check, so the -1 and 0 emitted while the combo is emptied and
        // refilled, before DevicePathList is filled, show in the log but count nowhere and refresh
        // nothing.
        log << QString("device %1 of %2").arg(idx).arg(menu_.DevicePathList.size());
        if (idx < 0 || idx >= menu_.DevicePathList.size()) return;
        ++deviceChanges;
        menu_.CurrentDevicePath = menu_.DevicePathList.at(idx);
        // Mode 1 refreshes the chosen drive without a new listing.
        menu_.Refresh(menu_.CurrentDevicePath, 1);
    }
    void PartitionTables(int idx) {
        // The combo holds full node paths; the log keeps the file name, e.g. "partition 0 sda1",
        // or "partition -1 " once the combo is empty.
        menu_.CurrentPartition = menu_.PartitionCombo->currentText();
        log << QString("partition %1 %2")
                   .arg(idx)
                   .arg(QFileInfo(menu_.CurrentPartition).fileName());
        // ShowSpaceInfo reads CurrentPartition, so it is set first.
        menu_.ShowSpaceInfo();
    }

    DiskInfoMenu &menu_;
};

// Closes every modal box that opens, noting what it showed.
class BoxCloser : public QObject {
public:
    BoxCloser() {
        // The timer fires inside the modal box's own event loop, so the box can be read and closed
        // while Refresh waits on it.
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) return;
            seen << box->windowTitle() + " | " + box->text();
            // Reflects the last box seen; noDeviceFound expects exactly one.
            parentless = box->parentWidget() == nullptr;
            auto *grid = qobject_cast<QGridLayout *>(box->layout());
            if (grid) {
                int row, column, rowSpan, columnSpan;
                // The grid's last item must be a spacer in the bottom row and first column,
                // spanning every column, with a 200×80 hint and Minimum/Expanding policies.
                grid->getItemPosition(grid->count() - 1, &row, &column, &rowSpan, &columnSpan);
                QSpacerItem *spacer = grid->itemAt(grid->count() - 1)->spacerItem();
                spacerFits = spacer && row == grid->rowCount() - 1 && column == 0 &&
                             columnSpan == grid->columnCount() &&
                             spacer->sizeHint() == QSize(200, 80) &&
                             spacer->sizePolicy().horizontalPolicy() == QSizePolicy::Minimum &&
                             spacer->sizePolicy().verticalPolicy() == QSizePolicy::Expanding;
            }
            // done(0) ends the box's loop so the code that opened it can go on.
            box->done(0);
        });
        // Polls every 20 ms for as long as the closer lives.
        timer_.start(20);
    }

    QStringList seen;
    // Both stay false until a box is seen; spacerFits also stays false when the box's layout is
    // not a grid.
    bool parentless = false, spacerFits = false;

private:
    QTimer timer_;
};

// The page in a container of the main window's size.
struct Page {
    QWidget container;
    std::unique_ptr<DiskInfoMenu> menu;
    Page() {
        // 760×445 sets the bounds layoutAndScreenshot checks, such as FeatureLabels[11] ending
        // above y 445.
        container.resize(760, 445);
        // menu is declared after container, so it is destroyed first, before the container would
        // delete it as a child.
        menu = std::make_unique<DiskInfoMenu>(&container);
    }
    QStringList combo(QComboBox *c) const {
        QStringList items;
        // File names only, so rows can expect sda1 rather than full bus paths.
        for (int i = 0; i < c->count(); ++i) items << QFileInfo(c->itemText(i)).fileName();
        return items;
    }
    QStringList features() const {
        QStringList texts;
        for (QLabel *l : menu->FeatureLabels) texts << l->text();
        return texts;
    }
};

// n empty strings, standing for the unused feature labels.
QStringList Blanks(int n) {
    QStringList l;
    for (int i = 0; i < n; ++i) l << QString();
    return l;
}

const QLabel *LabelWithText(const QWidget &container, const QString &text) {
    // Direct children only: unit labels such as "F", "C" and "GB" sit straight in the container.
    for (const QLabel *l : container.findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
        if (l->text() == text) return l;
    return nullptr;
}

// The label must parse as a number within 0.05 of the figure in GB and show exactly two decimals:
// 10485760 KiB must read about 10.00.
void CompareGb(const QString &label, uint64_t kib) {
    bool ok = false;
    const double shown = label.toDouble(&ok);
    QVERIFY2(ok, qPrintable(label));
    QVERIFY2(qAbs(shown - Gb(kib)) < 0.05, qPrintable(label + " vs " + QString::number(Gb(kib))));
    QCOMPARE(label.section('.', 1).size(), 2);
}

}  // namespace

class DiskInfoMenuTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UseLayoutFonts(); }  // as the program does at start
    void sataWord76_data();
    void sataWord76();
    void majorVersion_data();
    void majorVersion();
    void features();
    void listing_data();
    void listing();
    void noDeviceFound();
    void identity_data();
    void identity();
    void identityKeptWhenDriveStopsAnswering();
    void partitions_data();
    void partitions();
    void partitionComboPlainAgain();
    void capacity_data();
    void capacity();
    void capacityOffTheGuiThread();
    void layoutAndScreenshot();
};

// Packs a 16-bit word low byte first, as IDENTIFY data holds it: 0x010E becomes 0x0E, then 0x01.
static QByteArray WordBytes(uint16_t w) {
    QByteArray bytes(2, '\0');
    bytes[0] = char(w & 0xFF);
    bytes[1] = char(w >> 8);
    return bytes;
}

void DiskInfoMenuTest::sataWord76_data() {
    QTest::addColumn<int>("word");
    QTest::addColumn<QString>("transfer");
    QTest::addColumn<QString>("interface");
    // The rows take the highest of bits 1–3 as the SATA generation, PATA when none is set; the
    // interface reads PATA for 0 and 0xFFFF and Serial ATA for the other rows, even 0x0800, which
    // has no speed bit.
    QTest::newRow("zero") << 0x0000 << "PATA"
                          << "PATA";
    QTest::newRow("all ones") << 0xFFFF << "SATA Gen3 (6.0 Gb/s)"
                              << "PATA";
    QTest::newRow("gen1") << 0x0002 << "SATA Gen1 (1.5 Gb/s)"
                          << "Serial ATA";
    QTest::newRow("gen1 and gen2") << 0x0006 << "SATA Gen2 (3.0 Gb/s)"
                                   << "Serial ATA";
    QTest::newRow("up to gen3") << 0x010E << "SATA Gen3 (6.0 Gb/s)"
                                << "Serial ATA";
    QTest::newRow("high byte only") << 0x0800 << "PATA"
                                    << "Serial ATA";
}

void DiskInfoMenuTest::sataWord76() {
    QFETCH(int, word);
    // Only the two bytes of word 76 are handed over.
    const QByteArray bytes = WordBytes(uint16_t(word));
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    QTEST(DiskInfoMenu::GetTransferMode(p), "transfer");
    QTEST(DiskInfoMenu::GetInterFaceString(p), "interface");
}

void DiskInfoMenuTest::majorVersion_data() {
    QTest::addColumn<int>("word");
    QTest::addColumn<QString>("standard");
    // The highest set bit from 4 to 11 names the standard: 0x07F0 sets bits 4–10, so bit 10 gives
    // ACS-3; 0x0220 gives ACS-2 from bit 9. Bits below 4, or bit 12 alone, give an empty string.
    QTest::newRow("none") << 0x0000 << "";
    QTest::newRow("below bit 4") << 0x000E << "";
    QTest::newRow("bits 4-10") << 0x07F0 << "ACS-3";
    QTest::newRow("bit 11") << 0x0800 << "ACS-4";
    QTest::newRow("bit 9 and 5") << 0x0220 << "ACS-2";
    QTest::newRow("bit 8") << 0x0100 << "ATA8-ACS";
    QTest::newRow("bit 7") << 0x0080 << "ATA/ATAPI-7";
    QTest::newRow("bit 6") << 0x0040 << "ATA/ATAPI-6";
    QTest::newRow("bit 5") << 0x0020 << "ATA/ATAPI-5";
    QTest::newRow("bit 4") << 0x0010 << "ATA/ATAPI-4";
    QTest::newRow("bit 12 only") << 0x1000 << "";
}

void DiskInfoMenuTest::majorVersion() {
    QFETCH(int, word);
    const QByteArray bytes = WordBytes(uint16_t(word));
    QTEST(DiskInfoMenu::MajorVer(reinterpret_cast<const unsigned char *>(bytes.constData())),
          "standard");
}

// Each bit alone names its feature; all of them come in this order.
void DiskInfoMenuTest::features() {
    // word and bit place each feature in the IDENTIFY data, and the table's order is the order
    // GetFeature lists them.
    const struct {
        int word, bit;
        const char *name;
    } table[] = {
        {76, 9, "Host Initiated Power Management (HIPM)"},
        {76, 8, "Native Command Queuing (NCQ)"},
        {78, 8, "Device Sleep"},
        {78, 3, "Initiating Power Management (DIPM)"},
        {82, 6, "Read Look-Ahead"},
        {82, 5, "Write Cache"},
        {82, 1, "ATA Security"},
        {82, 0, "S.M.A.R.T."},
        {86, 10, "48-bit Address"},
        {128, 5, "Security Erase"},
        {169, 0, "TRIM"},
    };
    QStringList order;
    for (const auto &f : table) {
        IdentifyData one{};
        // Word w, bit b is byte 2w + b/8 with mask 1 << (b % 8): word 76, bit 9 is byte 153, mask
        // 0x02.
        one.bytes[2 * f.word + f.bit / 8] = uint8_t(1u << (f.bit % 8));
        QCOMPARE(DiskInfoMenu::GetFeature(one), QStringList{f.name});
        order << f.name;
    }
    IdentifyData all;
    // With every bit set, all eleven names come back in table order.
    memset(all.bytes, 0xFF, sizeof all.bytes);
    QCOMPARE(DiskInfoMenu::GetFeature(all), order);
    IdentifyData none{};
    QVERIFY(DiskInfoMenu::GetFeature(none).isEmpty());
}

void DiskInfoMenuTest::listing_data() {
    QTest::addColumn<QStringList>("drives");  // name, or "-name" for one without IDENTIFY
    QTest::addColumn<QString>("previous");    // CurrentDevicePath before the re-listing
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<int>("deviceChanges");
    QTest::addColumn<QString>("modelShown");

    const QStringList three{"sda", "sdb", "sdc"};
    // Rebuilding the combo reports -1 once it is empty and 0 for the first item before any path is
    // listed, so the recorder refreshes nothing for either.
    const QStringList rebuilt{"device -1 of 0", "device 0 of 0"};
    QTest::newRow("start-up, no current drive")
        << three << "" << QStringList{"sda", "sdb", "sdc"} << 0 << rebuilt << 0 << "1234";
    // sda refuses IDENTIFY and is left out, so sdb is index 0 and its model shows with no recorded
    // change.
    QTest::newRow("first drive without IDENTIFY")
        << QStringList{"-sda", "sdb"} << "sdb" << QStringList{"sdb"} << 0 << rebuilt << 0
        << "ZPK MODEL SDB";
    // sdb is at index 1, so putting it back reports a third change, which the recorder acts on.
    QTest::newRow("current kept") << three << "sdb" << three << 1
                                  << (rebuilt + QStringList{"device 1 of 3"}) << 1
                                  << "ZPK MODEL SDB";
    // sdz is not listed, so the index stays at 0 with no further report.
    QTest::newRow("current removed")
        << three << "sdz" << three << 0 << rebuilt << 0 << "ZPK MODEL SDA";
    QTest::newRow("current at index 2")
        << three << "sdc" << three << 2 << (rebuilt + QStringList{"device 2 of 3"}) << 1
        << "ZPK MODEL SDC";
    QTest::newRow("one drive kept") << QStringList{"sda"} << "sda" << QStringList{"sda"} << 0
                                    << rebuilt << 0 << "ZPK MODEL SDA";
}

void DiskInfoMenuTest::listing() {
    QFETCH(QStringList, drives);
    QFETCH(QString, previous);

    FakeDriveBus bus;
    for (QString name : drives) {
        // A leading "-" marks a drive that refuses pass-through; it is removed before the name is
        // used.
        const bool answers = !name.startsWith('-');
        name.remove('-');
        FakeDrive &d = ServedDrive(bus, name, "ZPK MODEL " + name.toUpper());
        if (!answers) RefusePassThrough(d);
    }
    Page page;
    DiskInfoMenu &menu = *page.menu;
    // A first listing fills the combo box, so the re-listing has one to empty.
    menu.Refresh(QString(), 0);
    QVERIFY(menu.DeviceCombo->count() > 0);

    // Installed after the first listing, so only the re-listing's changes are logged.
    IndexRecorder recorder(menu);
    // previous names a drive under bus.dir(), or is an empty path in the start-up row.
    menu.CurrentDevicePath = previous.isEmpty() ? QString() : bus.dir() + "/" + previous;
    const int runs = bus.listingRuns();
    menu.Refresh(menu.CurrentDevicePath, 0);
    QCOMPARE(bus.listingRuns(), runs + 1);  // one listing serves the count and the paths

    QStringList listed;
    for (const QString &p : menu.DevicePathList) listed << QFileInfo(p).fileName();
    QTEST(listed, "listed");
    QCOMPARE(menu.DeviceCombo->count(), listed.size());
    for (int i = 0; i < listed.size(); ++i)
        QCOMPARE(menu.DeviceCombo->itemText(i).trimmed(), "ZPK MODEL " + listed.at(i).toUpper());
    QTEST(menu.DeviceCombo->currentIndex(), "index");
    QStringList deviceReports = recorder.log.filter("device");
    QTEST(deviceReports, "reports");
    QTEST(recorder.deviceChanges, "deviceChanges");
    QTEST(menu.ModelLabel->text().trimmed(), "modelShown");
    QCOMPARE(menu.ModelLabel->text().size(), previous.isEmpty() ? 4 : 40);  // blanks kept
}

void DiskInfoMenuTest::noDeviceFound() {
    FakeDriveBus bus;
    // The only drive refuses pass-through, so the listing finds none.
    FakeDrive &gone = ServedDrive(bus, "sda", "ZPK GONE");
    RefusePassThrough(gone);
    Page page;
    DiskInfoMenu &menu = *page.menu;
    BoxCloser closer;

    menu.CurrentDevicePath = bus.dir() + "/sda";
    menu.Refresh(menu.CurrentDevicePath, 0);

    // One box with this title and text, with no parent widget and a grid ending in the checked
    // spacer.
    QCOMPARE(closer.seen, QStringList{"Tandel Kestrelwat | No device found"});
    QVERIFY(closer.parentless);
    QVERIFY(closer.spacerFits);
    QVERIFY(menu.DevicePathList.isEmpty());
    QCOMPARE(menu.DeviceCombo->currentIndex(), -1);
    // Placeholders: "__" and "__._" for the temperatures, empty identity texts, "0" for the
    // figures, an empty gauge and twelve blank features.
    QCOMPARE(menu.TempFahrenheitLabel->text(), "__");
    QCOMPARE(menu.TempCelsiusLabel->text(), "__._");
    for (QLabel *l : {menu.ModelLabel, menu.FirmwareLabel, menu.SerialLabel, menu.TotalLBALabel,
                      menu.TransferModeLabel, menu.InterfaceLabel, menu.StandardLabel})
        QVERIFY(l->text().isEmpty());
    for (QLabel *l : {menu.FreeSpaceLabel, menu.UsedSpaceLabel, menu.TotalSpaceLabel})
        QCOMPARE(l->text(), "0");
    QCOMPARE(menu.SpaceGauge->value(), 0.0);
    QCOMPARE(page.features(), Blanks(12));

    // Showing without a listing raises no box.
    menu.Refresh(menu.CurrentDevicePath, 1);
    // The mode-1 refresh above added no box.
    QCOMPARE(closer.seen.size(), 1);

    // The drive answers again. No drive is current now, yet the listing that finds it
    // shows its identity in place of the placeholders.
    gone.fault = FakeDrive::Fault::None;
    menu.CurrentDevicePath.clear();
    menu.Refresh(menu.CurrentDevicePath, 0);
    QCOMPARE(closer.seen.size(), 1);
    QCOMPARE(menu.ModelLabel->text().trimmed(), "ZPK GONE");
    QCOMPARE(menu.SerialLabel->text().trimmed(), "SN-SDA");
    // ACS-3 from word 80, 33 from the attribute raw and NCQ first from word 76, all set by
    // ServedDrive.
    QCOMPARE(menu.StandardLabel->text(), "ACS-3");
    QCOMPARE(menu.TempCelsiusLabel->text(), "33");
    QCOMPARE(menu.FeatureLabels[0]->text(), "Native Command Queuing (NCQ)");
}

void DiskInfoMenuTest::identity_data() {
    QTest::addColumn<int>("celsius");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("allFeatures");
    QTest::addColumn<QString>("fahrenheitText");
    QTest::addColumn<QString>("celsiusText");
    QTest::addColumn<QString>("lba");

    // Fahrenheit is C × 1.8 + 32 to one decimal: 29 gives 84.2, and 0 gives 32.0, shown as "32".
    QTest::newRow("29 degrees") << 29 << 64 * kMiB << true << "84.2"
                                << "29"
                                << "131072";
    QTest::newRow("0 degrees") << 0 << 64 * kMiB << false << "32"
                               << "0"
                               << "131072";
    // 3 TiB is 6442450944 sectors, 512 × 5 more bytes add 5, and the last 100 bytes make no whole
    // sector: 6442450949.
    QTest::newRow("beyond 2 TiB") << 41 << 3 * 1024 * 1024 * kMiB + 512 * 5 + 100 << false
                                  << "105.8"
                                  << "41"
                                  << "6442450949";
    // The widest readings a drive can report.
    QTest::newRow("254 degrees") << 254 << 64 * kMiB << false << "489.2"
                                 << "254"
                                 << "131072";
    // 255 × 1.8 + 32 = 491.0, shown without ".0"; 254 gives 489.2.
    QTest::newRow("255 degrees") << 255 << 64 * kMiB << false << "491"
                                 << "255"
                                 << "131072";
}

void DiskInfoMenuTest::identity() {
    QFETCH(int, celsius);
    QFETCH(qint64, size);
    QFETCH(bool, allFeatures);

    FakeDriveBus bus;
    FakeDrive &d = ServedDrive(bus, "sda", "ZPK2048 SATA SSD", size);
    // The raw value holds the Celsius reading in its low bits and 70 from bit 16 up; the labels
    // must show only the reading.
    d.attribute(0xC2, 100, 100, uint64_t(celsius) | (70ull << 16));
    // Setting words 76, 78, 82, 86, 128 and 169 to 0xFFFF turns on every feature; word 76 then
    // also reads as PATA on the interface label, while the transfer mode still reads Gen3.
    if (allFeatures)
        for (int w : {76, 78, 82, 86, 128, 169}) d.identifyWord(w, 0xFFFF);

    Page page;
    DiskInfoMenu &menu = *page.menu;
    menu.CurrentDevicePath = d.path();
    menu.Refresh(d.path(), 0);

    // Model padded to 40 characters, serial to 20, firmware as given.
    QCOMPARE(menu.ModelLabel->text(), QString("ZPK2048 SATA SSD").leftJustified(40));
    QCOMPARE(menu.SerialLabel->text(), QString("SN-SDA").leftJustified(20));
    QCOMPARE(menu.FirmwareLabel->text(), "SBFM61.3");
    QTEST(menu.TotalLBALabel->text(), "lba");
    QTEST(menu.TempFahrenheitLabel->text(), "fahrenheitText");
    QTEST(menu.TempCelsiusLabel->text(), "celsiusText");
    // A size hint wider than the label would mean text such as "489.2" is cut off.
    for (QLabel *l : {menu.TempFahrenheitLabel, menu.TempCelsiusLabel})
        QVERIFY2(l->sizeHint().width() <= l->width(), qPrintable(l->text() + " is cut"));
    QCOMPARE(menu.TransferModeLabel->text(), "SATA Gen3 (6.0 Gb/s)");
    QCOMPARE(menu.InterfaceLabel->text(), allFeatures ? "PATA" : "Serial ATA");
    QCOMPARE(menu.StandardLabel->text(), "ACS-3");

    QStringList features = page.features();
    if (allFeatures) {
        IdentifyData all;
        memset(all.bytes, 0xFF, sizeof all.bytes);
        // The first eleven labels match GetFeature's full list, and the twelfth stays blank.
        QCOMPARE(features.mid(0, 11), DiskInfoMenu::GetFeature(all));
        QCOMPARE(features.at(11), QString());
    } else {
        // 0x010E in word 76: NCQ only.
        QCOMPARE(features, QStringList{"Native Command Queuing (NCQ)"} + Blanks(11));
    }
}

// A drive that stops answering leaves the texts of the last refresh.
void DiskInfoMenuTest::identityKeptWhenDriveStopsAnswering() {
    FakeDriveBus bus;
    FakeDrive &d = ServedDrive(bus, "sda", "ZPK KEPT");
    d.attribute(0xC2, 100, 100, 29);
    Page page;
    DiskInfoMenu &menu = *page.menu;
    menu.CurrentDevicePath = d.path();
    menu.Refresh(d.path(), 0);
    QCOMPARE(menu.TempCelsiusLabel->text(), "29");

    // Once pass-through is refused, a mode-1 refresh leaves the model, the standard and 29 / 84.2
    // from the earlier refresh.
    RefusePassThrough(d);
    menu.Refresh(d.path(), 1);
    QCOMPARE(menu.ModelLabel->text().trimmed(), "ZPK KEPT");
    QCOMPARE(menu.StandardLabel->text(), "ACS-3");
    QCOMPARE(menu.TempCelsiusLabel->text(), "29");
    QCOMPARE(menu.TempFahrenheitLabel->text(), "84.2");
}

void DiskInfoMenuTest::partitions_data() {
    QTest::addColumn<QString>("table");  // sfdisk script; "ext4" a whole-drive file system
    QTest::addColumn<QStringList>("mounted");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("placeholder");
    QTest::addColumn<bool>("spaceShown");
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<bool>("startUp");  // a new page: no partitions before, layout figures

    const QString two = "label: gpt\n,16M\n,16M\n";
    // Two 16 MiB GPT partitions with sda1 mounted at "/": both are listed, sda1 is current and its
    // space is shown. Emptying the one stale item reports -1, then the first entry reports 0.
    QTest::newRow("two partitions")
        << two << QStringList{"sda1"} << QStringList{"sda1", "sda2"} << false << true
        << QStringList{"partition -1 ", "partition 0 sda1"} << false;
    // sda2 is mounted but sda1 is current, so the space labels keep "____".
    QTest::newRow("second mounted only")
        << two << QStringList{"sda2"} << QStringList{"sda1", "sda2"} << false << false
        << QStringList{"partition -1 ", "partition 0 sda1"} << false;
    // The mount table names sda1 but the GPT table has no partition, so entries come from the
    // partition table, not the mount table, and the placeholder shows.
    QTest::newRow("empty table") << "label: gpt\n"
                                 << QStringList{"sda1"} << QStringList{} << true << false
                                 << QStringList{"partition -1 "} << false;
    QTest::newRow("dos table") << "label: dos\n,8M\n,8M\n,8M\n"
                               << QStringList{"sda3"} << QStringList{"sda1", "sda2", "sda3"}
                               << false << false << QStringList{"partition -1 ", "partition 0 sda1"}
                               << false;
    // A file system over the whole drive lists the drive itself when it is mounted; the next row
    // shows that unmounted it lists nothing.
    QTest::newRow("whole-drive file system")
        << "ext4" << QStringList{"sda"} << QStringList{"sda"} << false << true
        << QStringList{"partition -1 ", "partition 0 sda"} << false;
    QTest::newRow("whole drive, not mounted") << "ext4" << QStringList{} << QStringList{} << true
                                              << false << QStringList{"partition -1 "} << false;
    QTest::newRow("blank drive") << "" << QStringList{} << QStringList{} << true << false
                                 << QStringList{"partition -1 "} << false;
    // With no stale item, emptying the combo reports nothing.
    QTest::newRow("blank drive at start-up")
        << "" << QStringList{} << QStringList{} << true << false << QStringList{} << true;
    QTest::newRow("empty table at start-up")
        << "label: gpt\n"
        << QStringList{"sda1"} << QStringList{} << true << false << QStringList{} << true;
}

void DiskInfoMenuTest::partitions() {
    QFETCH(QString, table);
    QFETCH(QStringList, mounted);

    FakeDriveBus bus;
    FakeDrive &d = ServedDrive(bus, "sda", "ZPK PARTED");
    // "ext4" formats the whole node, an empty script leaves the drive blank, and anything else
    // goes to sfdisk.
    if (table == "ext4")
        MakeFileSystem(d.path());
    else if (!table.isEmpty())
        Partition(d.path(), table);
    // The proc line comes first, so matching has to pass over a line with another source.
    QString mtab = "proc /proc proc rw 0 0\n";
    for (const QString &node : mounted) mtab += MountLine(bus.dir() + "/" + node, kMounted);
    bus.setMountTable(mtab);

    Page page;
    DiskInfoMenu &menu = *page.menu;
    // A previous drive's partition fills the combo box, so the other rows start from one.
    QFETCH(bool, startUp);
    if (!startUp) menu.PartitionCombo->addItem(bus.dir() + "/sdq1");
    // Installed after the stale item, so only Refresh's changes are logged.
    IndexRecorder recorder(menu);
    menu.CurrentDevicePath = d.path();
    menu.Refresh(d.path(), 0);

    QTEST(page.combo(menu.PartitionCombo), "entries");
    QTEST(recorder.log.filter("partition"), "reports");
    QFETCH(bool, placeholder);
    // The combo is editable only to carry the "No partition" placeholder in its line edit, with
    // empty text.
    QCOMPARE(menu.PartitionCombo->isEditable(), placeholder);
    if (placeholder) {
        QVERIFY(menu.PartitionCombo->lineEdit());
        QCOMPARE(menu.PartitionCombo->lineEdit()->placeholderText(), "No partition");
        QCOMPARE(menu.PartitionCombo->currentText(), QString());
    }

    QFETCH(bool, spaceShown);
    if (spaceShown) {
        // Figures of "/" in KiB; the labels are checked in GB and the gauge as percent used, so 25
        // KiB used of 100 reads 25.0.
        const Space s = SpaceOf(kMounted);
        QVERIFY(s.total > 0);
        CompareGb(menu.TotalSpaceLabel->text(), s.total);
        CompareGb(menu.UsedSpaceLabel->text(), s.used);
        // Free is total minus used, so reserved blocks count as used, matching SpaceOf.
        CompareGb(menu.FreeSpaceLabel->text(), s.total - s.used);
        QVERIFY(qAbs(menu.SpaceGauge->value() - 100.0 * s.used / s.total) < 0.1);
    } else {
        for (QLabel *l : {menu.FreeSpaceLabel, menu.UsedSpaceLabel, menu.TotalSpaceLabel})
            QCOMPARE(l->text(), "____");
        QCOMPARE(menu.SpaceGauge->value(), 0.0);
    }
}

// After the "No partition" field, a drive with partitions gets a plain drop-down again.
void DiskInfoMenuTest::partitionComboPlainAgain() {
    FakeDriveBus bus;
    FakeDrive &empty = ServedDrive(bus, "sda", "ZPK EMPTY");
    FakeDrive &parted = ServedDrive(bus, "sdb", "ZPK PARTED");
    // sda gets an empty GPT table and sdb two partitions, of which only sdb2 is mounted.
    Partition(empty.path(), "label: gpt\n");
    Partition(parted.path(), "label: gpt\n,16M\n,16M\n");
    bus.setMountTable(MountLine(bus.dir() + "/sdb2", kMounted));

    Page page;
    DiskInfoMenu &menu = *page.menu;
    IndexRecorder recorder(menu);
    menu.CurrentDevicePath = empty.path();
    menu.Refresh(empty.path(), 0);
    QVERIFY(menu.PartitionCombo->isEditable());

    menu.DeviceCombo->setCurrentIndex(1);  // the operator picks the second drive
    // The recorder's DeviceChang did the refresh, making sdb current.
    QCOMPARE(recorder.deviceChanges, 1);
    QCOMPARE(menu.CurrentDevicePath, parted.path());
    // Once the drive has partitions the combo is plain again and its line edit is gone.
    QVERIFY(!menu.PartitionCombo->isEditable());
    QVERIFY(!menu.PartitionCombo->lineEdit());
    QCOMPARE(page.combo(menu.PartitionCombo), (QStringList{"sdb1", "sdb2"}));
    QCOMPARE(menu.TotalSpaceLabel->text(), "____");  // sdb1 is not mounted

    // Picking sdb2 runs PartitionTables, which sets CurrentPartition and shows the space of "/".
    menu.PartitionCombo->setCurrentIndex(1);
    QCOMPARE(menu.CurrentPartition, parted.path() + "2");
    CompareGb(menu.TotalSpaceLabel->text(), SpaceOf(kMounted).total);
}

void DiskInfoMenuTest::capacity_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("mounted");
    QTest::addColumn<int>("mountedCount");

    const QString three = "label: gpt\n,8M\n,8M\n,8M\n";
    // Every mounted partition points at "/", so ChekCapacity should come to mountedCount times the
    // free space of "/".
    QTest::newRow("all mounted") << three << QStringList{"sda1", "sda2", "sda3"} << 3;
    QTest::newRow("one of three") << three << QStringList{"sda2"} << 1;
    QTest::newRow("none mounted") << three << QStringList{} << 0;
    // An empty table, a whole-drive file system or a missing node gives 0, even with a matching
    // mount line.
    QTest::newRow("empty table") << "label: gpt\n" << QStringList{"sda1"} << 0;
    QTest::newRow("whole-drive file system") << "ext4" << QStringList{"sda"} << 0;
    QTest::newRow("no node") << "missing" << QStringList{"sda1"} << 0;
}

void DiskInfoMenuTest::capacity() {
    QFETCH(QString, table);
    QFETCH(QStringList, mounted);
    QFETCH(int, mountedCount);

    FakeDriveBus bus;
    // The "missing" row creates sdx and then asks about sda, which has no node.
    FakeDrive &d = ServedDrive(bus, table == "missing" ? "sdx" : "sda", "ZPK CAPACITY");
    if (table == "ext4")
        MakeFileSystem(d.path());
    else if (table != "missing")
        Partition(d.path(), table);
    QString mtab;
    for (const QString &node : mounted) mtab += MountLine(bus.dir() + "/" + node, kMounted);
    bus.setMountTable(mtab);

    const QString path = table == "missing" ? bus.dir() + "/sda" : d.path();
    const Space before = SpaceOf(kMounted);
    // ChekCapacity is static; going by the bounds below, its result is in KiB like Space.
    const uint64_t free = DiskInfoMenu::ChekCapacity(path);
    const Space after = SpaceOf(kMounted);
    if (mountedCount == 0) {
        QCOMPARE(free, uint64_t(0));
        return;
    }
    // Free space moves as others write, so each partition's share must lie within 65536 KiB (64
    // MiB) of the free space before or after.
    const double perPartition = double(free) / mountedCount;
    QVERIFY(perPartition >= qMin(before.total - before.used, after.total - after.used) - 65536.0);
    QVERIFY(perPartition <= qMax(before.total - before.used, after.total - after.used) + 65536.0);
}

// The recorder thread asks for the capacity while the GUI thread refreshes the page.
void DiskInfoMenuTest::capacityOffTheGuiThread() {
    FakeDriveBus bus;
    FakeDrive &d = ServedDrive(bus, "sda", "ZPK THREAD");
    Partition(d.path(), "label: gpt\n,8M\n,8M\n");
    bus.setMountTable(MountLine(d.path() + "1", kMounted) + MountLine(d.path() + "2", kMounted));

    Page page;
    DiskInfoMenu &menu = *page.menu;
    menu.CurrentDevicePath = d.path();

    // nonZero counts calls that found capacity; runs counts finished calls, so the GUI loop stops
    // after the twentieth.
    std::atomic<int> nonZero{0}, runs{0};
    std::thread recorder([&] {
        const QString path = d.path();  // the recorder's own copy
        for (int i = 0; i < 20; ++i, ++runs)
            if (DiskInfoMenu::ChekCapacity(path) > 0) ++nonZero;
    });
    while (runs < 20) menu.Refresh(menu.CurrentDevicePath, 1);
    recorder.join();
    // All twenty calls must see both mounted partitions, whatever Refresh does meanwhile.
    QCOMPARE(nonZero.load(), 20);
}

void DiskInfoMenuTest::layoutAndScreenshot() {
    FakeDriveBus bus;
    FakeDrive &d = ServedDrive(bus, "sda", "ZPK2048 SATA SSD 512GB");
    d.attribute(0xC2, 100, 100, 29);
    // Words 76, 78, 82 and 169 are all ones, then 76 = 0x070E keeps Gen3, NCQ and HIPM, and 86 =
    // 0x0400 adds 48-bit Address; word 128 stays clear, so ten features fill the page without
    // Security Erase.
    for (int w : {76, 78, 82, 169}) d.identifyWord(w, 0xFFFF);
    d.identifyWord(76, 0x070E).identifyWord(86, 0x0400);
    Partition(d.path(), "label: gpt\n,16M\n,16M\n");
    bus.setMountTable(MountLine(d.path() + "1", kMounted));

    Page page;
    DiskInfoMenu &menu = *page.menu;
    IndexRecorder recorder(menu);
    menu.Refresh(QString(), 0);  // start-up: no current drive yet
    // QList::value gives an empty path when the index is -1.
    menu.CurrentDevicePath = menu.DevicePathList.value(menu.DeviceCombo->currentIndex());
    menu.Refresh(menu.CurrentDevicePath, 0);  // the page is selected

    const struct {
        const char *what;
        QWidget *widget;
        QRect rect;
    } fixed[] = {
        {"PartitionCombo", menu.PartitionCombo, {471, 82, 235, 24}},
        {"SpaceGauge", menu.SpaceGauge, {453, 124, 115, 115}},
        {"FreeSpaceLabel", menu.FreeSpaceLabel, {614, 162, 84, 23}},
        {"UsedSpaceLabel", menu.UsedSpaceLabel, {614, 184, 84, 23}},
        {"TotalSpaceLabel", menu.TotalSpaceLabel, {614, 217, 84, 26}},
    };
    // Geometries fixed within the 760×445 container.
    for (const auto &f : fixed) QVERIFY2(f.widget->geometry() == f.rect, f.what);
    QCOMPARE(menu.DeviceCombo->size(), QSize(200, 28));
    QCOMPARE(menu.DeviceCombo->y(), 15);
    QCOMPARE(menu.ModelLabel->geometry().topLeft().x(), 163);
    QCOMPARE(menu.ModelLabel->width(), 250);
    QCOMPARE(menu.FeatureLabels[0]->x(), 63);
    QCOMPARE(menu.FeatureLabels[2]->x(), 63);
    QCOMPARE(menu.FeatureLabels[1]->y(), menu.FeatureLabels[0]->y());
    // Features sit in two columns 19 pixels apart, sharing rows; labels 0 and 2 start the left
    // column at x 63.
    QCOMPARE(menu.FeatureLabels[1]->x(),
             menu.FeatureLabels[0]->x() + menu.FeatureLabels[0]->width() + 19);
    QVERIFY(menu.FeatureLabels[11]->geometry().bottom() < 445);
    QVERIFY(menu.TempFahrenheitLabel->geometry().right() < 760);
    // Each reading stands 6 pixels before its unit, however wide it was made.
    for (const auto &reading : {std::make_pair(menu.TempFahrenheitLabel, "F"),
                                std::make_pair(menu.TempCelsiusLabel, "C")}) {
        const QLabel *unit = LabelWithText(page.container, reading.second);
        QVERIFY(unit);
        QCOMPARE(reading.first->x() + reading.first->width() + 6, unit->x());
    }
    // The "F" unit sits 50 pixels in from the container's right edge, at x 710.
    QCOMPARE(LabelWithText(page.container, "F")->x(), 760 - 50);
    QVERIFY(menu.DeviceCombo->x() > menu.ModelLabel->x());
    for (QComboBox *c : {menu.DeviceCombo, menu.PartitionCombo}) {
        const QString sheet = c->view()->styleSheet();
        // Both drop-down views carry the same 455-character style sheet for their items.
        QCOMPARE(sheet.size(), 455);
        QVERIFY(sheet.startsWith("QListView::item {") && sheet.endsWith("}"));
        QVERIFY(!c->isEditable());
    }
    // After start-up the first partition, sda1, is current.
    QCOMPARE(menu.CurrentPartition, d.path() + "1");

    // The three figures are made before their three "GB" units.
    QList<QLabel *> made;
    // children() keeps creation order, so the filtered list shows the order the labels were made.
    for (QObject *o : page.container.children())
        if (auto *l = qobject_cast<QLabel *>(o))
            if (l == menu.FreeSpaceLabel || l == menu.UsedSpaceLabel || l == menu.TotalSpaceLabel ||
                l->text() == "GB")
                made << l;
    QCOMPARE(made.size(), 6);
    QCOMPARE(made.mid(0, 3),
             (QList<QLabel *>{menu.FreeSpaceLabel, menu.UsedSpaceLabel, menu.TotalSpaceLabel}));

    // Setting KW_SCREENSHOT to a file path saves a picture of the page; when it is unset, nothing
    // is written.
    const QByteArray out = qgetenv("KW_SCREENSHOT");
    if (!out.isEmpty()) QVERIFY(page.container.grab().save(QString::fromLocal8Bit(out)));

    // An unmounted partition: each of the three "____" is drawn, none painted over.
    menu.PartitionCombo->setCurrentIndex(1);
    // sda2 is not mounted.
    QCOMPARE(menu.FreeSpaceLabel->text(), "____");
    const QImage shot = page.container.grab().toImage();
    for (QLabel *l : {menu.FreeSpaceLabel, menu.UsedSpaceLabel, menu.TotalSpaceLabel}) {
        int ink = 0;
        const QRect r = l->geometry();
        // A pixel darker than gray 128 inside a label's rectangle counts as ink; none means the
        // "____" is missing or covered.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) ink += qGray(shot.pixel(x, y)) < 128;
        QVERIFY2(ink > 0, qPrintable(QString("the figure at y %1 shows nothing").arg(r.y())));
    }
}

QTEST_MAIN(DiskInfoMenuTest)
#include "test_diskinfomenu.moc"
