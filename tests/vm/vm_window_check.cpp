// The program's main window inside the test VM, offscreen over the emulated drives:
// its drive list against the drive table that qemu was given, its S.M.A.R.T. page
// against the attribute tables and smartctl's reading of the same drive, and its space
// figures against statvfs of the mount points that init made.
//
//   vm_window_check DIR [SHOTS]   (see vmchecks.h; summary "vm-window-checks")
//                                 SHOTS: a directory for a picture of each page checked
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QTableWidget>
#include <cmath>
#include <memory>

#include "blocks.h"
#include "boxwatcher.h"
#include "diskinfomenu.h"
#include "layoutfonts.h"
#include "mainwindow.h"
#include "qroundprogressbar.h"
#include "smartmenu.h"
#include "smarttables.h"
#include "vmchecks.h"

namespace {

using namespace vmcheck;

// The window as main() builds it, the message boxes it raises (answered, so that none
// waits for an operator), and where pictures of its pages go ("" for none).
struct Window {
    std::unique_ptr<MainWindow> main;
    BoxWatcher boxes;
    int boxesReported = 0;
    QString shots;

    // Runs a slot as its button would.
    QString Slot(const char *name) {
        return QMetaObject::invokeMethod(main.get(), name) ? QString()
                                                           : QString("no slot %1").arg(name);
    }
    void Shot(const QString &name) {
        if (!shots.isEmpty()) main->grab().save(shots + "/" + name + ".png");
    }
    // Boxes raised since the last call: none is expected with these drives.
    QString NewBoxes() {
        const QStringList seen = boxes.titledTexts().mid(boxesReported);
        boxesReported += seen.size();
        return seen.isEmpty() ? QString() : "raised \"" + seen.join("\", \"") + "\"";
    }
};

// A check on the window once it stands; a box that it raises fails it.
Check WindowCheck(const QString &name, Window &w, const std::function<QString()> &run) {
    return {name, [&w, run] {
                if (!w.main) return QString("no window");
                const QString detail = run();
                return Join({detail, w.NewBoxes()});
            }};
}

// Chooses the drive in the disk page's combo box, as the operator does.
QString Choose(const Drive &d) {
    const int index = gDiskInfoMenu->DevicePathList.indexOf(d.node);
    if (index < 0) return d.node + " is not listed";
    gDiskInfoMenu->DeviceCombo->setCurrentIndex(index);
    return Differs("current drive", gDiskInfoMenu->CurrentDevicePath, d.node);
}

QString Text(const QLabel *label) {
    return label->text();
}

QString Cell(const QTableWidget *table, int row, int column) {
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QString("(no cell)");
}

// The placeholder that the partition box shows when the drive has no partition.
QString NoPartitionText(const QComboBox *box) {
    return box->lineEdit() ? box->lineEdit()->placeholderText() : QString("(not editable)");
}

QString Visible(const QString &what, const QWidget *widget, bool want) {
    return widget->isVisible() == want
               ? QString()
               : QString("%1 is %2").arg(what, want ? "hidden" : "shown");
}

// The attribute entry that smartctl read for id; empty when it reports none.
QJsonObject SmartctlAttribute(const Drive &d, unsigned id) {
    for (const QJsonValue &v : d.smart["ata_smart_attributes"].toObject()["table"].toArray())
        if (unsigned(v.toObject()["id"].toInt()) == id) return v.toObject();
    return {};
}

void AddStartChecks(std::vector<Check> &checks, Window &w, const std::vector<Drive> &drives) {
    checks.push_back({"window.start", [&w] {
                          w.main = std::make_unique<MainWindow>();
                          w.main->show();
                          QApplication::processEvents();
                          w.Shot("home");
                          return w.NewBoxes();
                      }});
    // Without the faces the pages were laid out for, texts do not fit their labels.
    checks.push_back({"window.fonts", [] {
                          return Differs("face of \"Arial Regular\"",
                                         QFontInfo(QFont("Arial Regular", 8)).family(),
                                         "Liberation Sans");
                      }});
    // Every drive that answers IDENTIFY, by model as the drive pads it, in node order;
    // the first one selected.
    checks.push_back(WindowCheck("window.drives", w, [&drives] {
        QStringList wantModels, wantPaths, models;
        for (const QString &node : KernelWholeDisks())
            for (const Drive &d : drives)
                if (d.node == node && d.ata()) {
                    wantModels << "\"" + Padded(d.model, 2 * identify::kModelWords) + "\"";
                    wantPaths << d.node;
                }
        const QComboBox *combo = gDiskInfoMenu->DeviceCombo;
        for (int i = 0; i < combo->count(); ++i) models << "\"" + combo->itemText(i) + "\"";
        return Join({Differs("models", models.join(", "), wantModels.join(", ")),
                     Differs("paths", gDiskInfoMenu->DevicePathList.join(" "), wantPaths.join(" ")),
                     Differs("current index", QString::number(combo->currentIndex()), "0"),
                     Differs("current drive", gDiskInfoMenu->CurrentDevicePath,
                             wantPaths.value(0))});
    }));
}

// The space figures as the page formats them, from statvfs of the mount point; a
// partition without mount shows the placeholders.
QString SpaceShown(const char *mountPoint) {
    const DiskInfoMenu &page = *gDiskInfoMenu;
    QString free = "____", used = "____", total = "____";
    double gauge = 0;
    if (mountPoint) {
        const Space s = StatvfsKiB(mountPoint);
        if (s.total == 0) return QString("statvfs of %1 failed").arg(mountPoint);
        const double usedGB = s.used / 1048576.0, totalGB = s.total / 1048576.0;
        free = QString::number(totalGB - usedGB, 'f', 2);
        used = QString::number(usedGB, 'f', 2);
        total = QString::number(totalGB, 'f', 2);
        gauge = usedGB / totalGB * 100;
    }
    const double shown = page.SpaceGauge->value();
    return Join({Differs("Free", Text(page.FreeSpaceLabel), free),
                 Differs("Used", Text(page.UsedSpaceLabel), used),
                 Differs("Total", Text(page.TotalSpaceLabel), total),
                 std::fabs(shown - gauge) < 1e-9
                     ? QString()
                     : QString("gauge is %1, expected %2").arg(shown).arg(gauge)});
}

struct SpaceCase {
    const char *name;
    const char *role;
    QStringList suffixes;    // the partitions listed, as suffixes of the drive's node
    int choice;              // the entry chosen in the partition box
    const char *mountPoint;  // nullptr: not mounted
};

const std::vector<SpaceCase> &SpaceCases() {
    static const std::vector<SpaceCase> cases = {
        {"partition", "parted", {"1", "2", "3", "4"}, 0, kPartMountPoint},
        {"unmounted-partition", "parted", {"1", "2", "3", "4"}, 1, nullptr},
        {"escaped-mount-point", "parted", {"1", "2", "3", "4"}, 2, kBlanksMountPoint},
        // A file system on the disk itself: the disk is its only entry.
        {"whole-disk", "whole", {""}, 0, kWholeMountPoint},
    };
    return cases;
}

// The partition box and the space figures of a drive just shown: its first entry, or
// "No partition" and the placeholders for a blank drive.
QString PartitionsShown(const Drive &d) {
    const QComboBox *partitions = gDiskInfoMenu->PartitionCombo;
    QStringList listed, want;
    for (int i = 0; i < partitions->count(); ++i) listed << partitions->itemText(i);
    for (const SpaceCase &c : SpaceCases()) {
        if (c.role != d.role || c.choice != 0) continue;
        for (const QString &suffix : c.suffixes) want << d.node + suffix;
        return Join({Differs("partitions", listed.join(" "), want.join(" ")),
                     Differs("partition shown", gDiskInfoMenu->CurrentPartition, want.value(0)),
                     SpaceShown(c.mountPoint)});
    }
    return Join({Differs("partitions", listed.join(" "), QString()),
                 Differs("partition box", NoPartitionText(partitions), "No partition"),
                 SpaceShown(nullptr)});
}

// The disk page once it is opened, for the drive that the window selected at start
// (whichever node the kernel gave it): its identity against what qemu was given for
// the drive of that serial number, its temperature against smartctl.
void AddIdentityCheck(std::vector<Check> &checks, Window &w, const std::vector<Drive> &drives) {
    checks.push_back(WindowCheck("window.diskinfo.identity", w, [&w, &drives] {
        const QString failed = w.Slot("SelectDiskInfo");
        if (!failed.isEmpty()) return failed;
        w.Shot("diskinfo");
        using namespace identify;
        const DiskInfoMenu &page = *gDiskInfoMenu;
        const QString selected = page.DevicePathList.value(page.DeviceCombo->currentIndex());
        const Drive *found = AtNode(drives, selected);
        if (!found) return QString("the window selected \"%1\", no drive of drives.tsv").arg(selected);
        const Drive &d = *found;
        // Attribute 194's first raw byte is the temperature; 0 when absent.
        const QJsonObject t = SmartctlAttribute(d, 0xC2);
        const int celsius = int(t["raw"].toObject()["value"].toDouble()) & 0xFF;
        return Join({
            Differs("current drive", page.CurrentDevicePath, d.node),
            Differs("drive box", page.DeviceCombo->currentText(), Padded(d.model, 2 * kModelWords)),
            Visible("model", page.ModelLabel, true),
            Differs("model", Text(page.ModelLabel), Padded(d.model, 2 * kModelWords)),
            Differs("serial", Text(page.SerialLabel), Padded(d.serial, 2 * kSerialWords)),
            Differs("firmware", Text(page.FirmwareLabel), Padded(d.firmware, 2 * kFirmwareWords)),
            Differs("total LBA", Text(page.TotalLBALabel), QString::number(d.bytes / 512)),
            Differs("°C", Text(page.TempCelsiusLabel), QString::number(celsius)),
            Differs("°F", Text(page.TempFahrenheitLabel),
                    QString::number(celsius * 1.8 + 32, 'g', 6)),
            PartitionsShown(d),
        });
    }));
}

void AddSpaceChecks(std::vector<Check> &checks, Window &w, const std::vector<Drive> &drives) {
    for (const SpaceCase &c : SpaceCases()) {
        const Drive d = *Find(drives, c.role);
        checks.push_back(WindowCheck(QString("window.space.") + c.name, w, [&w, d, c] {
            const QString chosen = Choose(d);
            if (!chosen.isEmpty()) return chosen;
            QComboBox *partitions = gDiskInfoMenu->PartitionCombo;
            QStringList listed, want;
            for (int i = 0; i < partitions->count(); ++i) listed << partitions->itemText(i);
            for (const QString &suffix : c.suffixes) want << d.node + suffix;
            partitions->setCurrentIndex(c.choice);
            w.Shot(QString("space-") + c.name);
            return Join({Visible("free space", gDiskInfoMenu->FreeSpaceLabel, true),
                         Differs("partitions", listed.join(" "), want.join(" ")),
                         Differs("partition shown", gDiskInfoMenu->CurrentPartition,
                                 want.value(c.choice)),
                         SpaceShown(c.mountPoint)});
        }));
    }
}

// The attribute rows of a Phison table as the page shows them, each against smartctl's
// reading of the attribute; at least one row must be an attribute that smartctl reports.
QString AttributeRowsDiffer(const Drive &d, const SMARTAttributeRow *rows, int count) {
    const QTableWidget *table = gSMARTMenu->SMARTTable;
    if (table->rowCount() != count)
        return Differs("rows", uint64_t(table->rowCount()), uint64_t(count));
    QStringList diffs;
    int reported = 0;
    for (int i = 0; i < count; ++i) {
        const SMARTAttributeRow &row = rows[i];
        const unsigned id = QByteArray(row.id).toUInt(nullptr, 16);
        const int width = QByteArray(row.width).toInt();
        const int offset = QByteArray(row.start).toInt() + 1;  // within the 12-byte entry
        const QJsonObject a = SmartctlAttribute(d, id);
        QStringList want = {row.id, QString::fromLatin1(row.name), "0", "0", "0", "OK",
                            "00000000", "00000000"};
        if (!a.isEmpty()) {
            ++reported;
            want[2] = QString::number(a["thresh"].toInt());
            want[4] = QString::number(a["value"].toInt());  // the page's "Worst" column
            // smartctl gives the six raw bytes, entry bytes 5 to 10.
            if (offset >= 5 && offset + width <= 11) {
                const auto raw = uint64_t(a["raw"].toObject()["value"].toDouble());
                const uint64_t value = (raw >> (8 * (offset - 5))) & ((1ull << (8 * width)) - 1);
                want[3] = QString::number(value);
                want[6] = QString::number(value).rightJustified(8, '0');
                want[7] = QString::number(value, 16).rightJustified(8, '0');
            } else {
                want[3] = want[6] = want[7] = QString();  // beyond what smartctl shows
            }
        }
        QStringList got;
        for (int c = 0; c < want.size(); ++c)
            got << (want[c].isNull() ? QString() : Cell(table, i, c));
        diffs << Differs(QString("row %1").arg(i), got.join(" | "), want.join(" | "));
    }
    if (reported == 0) diffs << "no row is an attribute that smartctl reports";
    diffs.removeAll(QString());
    return diffs.join("; ");
}

// The IDENTIFY rows with text against what qemu was given.
QString IdentifyTextsDiffer(const Drive &d) {
    using namespace identify;
    const struct {
        int word;
        QString want;
    } texts[] = {{kSerialWord, Padded(d.serial, 2 * kSerialWords)},
                 {kFirmwareWord, Padded(d.firmware, 2 * kFirmwareWords)},
                 {kModelWord, Padded(d.model, 2 * kModelWords)}};
    QStringList diffs;
    for (const auto &t : texts)
        for (int r = 0; r < MAX_Identify; ++r)
            if (QByteArray(pIdentifyAA[r].firstWord).toInt() == t.word)
                diffs << Differs(QString("identify word %1").arg(t.word),
                                 Cell(gSMARTMenu->IdentifyTable, r, 1), t.want);
    diffs.removeAll(QString());
    return diffs.join("; ");
}

struct SmartCase {
    const char *role;
    const SMARTAttributeRow *rows;  // nullptr: the drive is not served
    int count;
};

void AddSmartChecks(std::vector<Check> &checks, Window &w, const std::vector<Drive> &drives) {
    const SmartCase cases[] = {
        {"served", PhisonS9, MAX_PhisonS9},  // firmware with "S9F"
        {"parted", PhisonS8, MAX_PhisonS8},  // firmware with "S8F"
        {"other", nullptr, 0},
    };
    for (const SmartCase &c : cases) {
        const Drive d = *Find(drives, c.role);
        checks.push_back(WindowCheck(QString("window.smart.") + c.role, w, [&w, d, c] {
            const QString chosen = Choose(d);
            if (!chosen.isEmpty()) return chosen;
            const QString failed = w.Slot("SelectSMART");
            if (!failed.isEmpty()) return failed;
            w.Shot(QString("smart-") + c.role);
            if (!c.rows) return Visible("notice", gSMARTMenu->NotSupportedOverlay, true);
            return Join({Visible("attribute table", gSMARTMenu->SMARTTable, true),
                         Visible("notice", gSMARTMenu->NotSupportedOverlay, false),
                         IdentifyTextsDiffer(d), AttributeRowsDiffer(d, c.rows, c.count)});
        }));
    }
}

std::vector<Check> AllChecks(Window &w, const std::vector<Drive> &drives) {
    std::vector<Check> checks;
    AddStartChecks(checks, w, drives);
    AddIdentityCheck(checks, w, drives);
    AddSpaceChecks(checks, w, drives);
    AddSmartChecks(checks, w, drives);
    // The exit button stops the recorder thread and closes the window.
    checks.push_back(WindowCheck("window.exit", w, [&w] {
        const QString failed = w.Slot("BTNExit");
        if (!failed.isEmpty()) return failed;
        const bool shown = w.main->isVisible();
        w.main.reset();
        return shown ? QString("window still shown") : QString();
    }));
    return checks;
}

}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    UseLayoutFonts();
    Window window;
    if (argc > 2) window.shots = QString::fromLocal8Bit(argv[2]);
    return RunChecks(argc, argv, "vm-window-checks", [&window](const std::vector<Drive> &drives) {
        return AllChecks(window, drives);
    });
}
