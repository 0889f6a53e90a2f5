/*
 * Builds the system-details page: a heading over a two-column table whose first kMachineRows rows
 * name machine items, with values folded from the machine commands' outputs by MachineRowValues.
 * Refrash then appends one row per listed drive that answers IDENTIFY, showing its model text.
 * Before appending, it removes the drive rows of the previous call, so the machine rows stay and
 * repeated calls do not pile up drives.
 */
#include "sysdetailsmenu.h"

#include <QHeaderView>
#include <QLabel>
#include <QSysInfo>
#include <QTableWidget>

#include "devices.h"
#include "drivereads.h"
#include "machinedetails.h"
#include "wordfont.h"

namespace {

const char kTableStyle[] =
    "QWidget {background-color: #ffffff;}QWidget {color: #000000;}"
    "QWidget {gridline-color: #dfdfdf;}QWidget {border: 1px solid #ffffff;}"
    "QHeaderView::section { background-color: #dfdfdf;}"
    "QHeaderView::section { border: 1px solid #dfdfdf;}";
const char kHeadingColor[] = "#03508D";

constexpr int kTableWidth = 674, kTableHeight = 360;
constexpr int kHeadingGap = 20;  // heading bottom to the table
constexpr int kNameColumnWidth = 180, kValueColumnWidth = 492;
constexpr int kMotherboardRow = 0, kBiosRow = 1;
// Drive rows follow the machine rows; Refrash never touches rows above this index.
constexpr int kFirstDriveRow = kMachineRows;

const char *const kRowNames[kMachineRows] = {"Motherboard",     "BIOS",       "Processor", "OS",
                                             "Physical memory", "SATA Driver"};

QTableWidgetItem *Cell(const QString &text) {
    return new QTableWidgetItem(text);
}

}  // namespace

SysDetailsMenu::SysDetailsMenu(QWidget *parent, PendingOutputs *started) {
    auto *heading = new QLabel(QStringLiteral("System Details"), parent);
    SetWordFont(heading, QFont(QStringLiteral("Arial Regular"), 12, 75), QColor(kHeadingColor));
    heading->move(63, 21);

    InfoTable = new QTableWidget(parent);
    InfoTable->setStyleSheet(QString::fromLatin1(kTableStyle));
    InfoTable->setFixedSize(kTableWidth, kTableHeight);
    // The heading's height is known here because SetWordFont has already sized it to its text.
    InfoTable->move(heading->x(), heading->y() + heading->height() + kHeadingGap);
    InfoTable->setColumnCount(2);
    InfoTable->setRowCount(kMachineRows);
    InfoTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    InfoTable->setSelectionMode(QAbstractItemView::NoSelection);
    InfoTable->verticalHeader()->hide();
    InfoTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    InfoTable->setColumnWidth(0, kNameColumnWidth);
    InfoTable->setColumnWidth(1, kValueColumnWidth);
    InfoTable->setHorizontalHeaderLabels({QStringLiteral("Items"), QStringLiteral("Information")});
    InfoTable->show();
    for (int r = 0; r < kMachineRows; ++r)
        InfoTable->setItem(r, 0, Cell(QString::fromLatin1(kRowNames[r])));

    // Outputs of commands already started are taken; otherwise the commands run here.
    const QStringList outputs = started ? started->Take() : RunMachineCommands();
    const QStringList values = MachineRowValues(outputs, QSysInfo::prettyProductName());
    for (int r = 0; r < kMachineRows; ++r) InfoTable->setItem(r, 1, Cell(values.at(r)));
    // Board and BIOS run over three lines each.
    InfoTable->resizeRowToContents(kMotherboardRow);
    InfoTable->resizeRowToContents(kBiosRow);
    // The others keep the standard height unless their reading would be cut: two
    // processor models, a long controller name.
    for (int r = kBiosRow + 1; r < kMachineRows; ++r) {
        const int standard = InfoTable->rowHeight(r);
        InfoTable->resizeRowToContents(r);
        // resizeRowToContents may also shrink a row, so the standard height is put back as a
        // floor.
        if (InfoTable->rowHeight(r) < standard) InfoTable->setRowHeight(r, standard);
    }
}

void SysDetailsMenu::Refrash() {
    const DeviceTable devices = ListDevice();
    const int count = devices.Count();

    // Removing from the last row upward keeps the lower indices valid; the machine rows are kept.
    for (int r = InfoTable->rowCount() - 1; r >= kFirstDriveRow; --r) InfoTable->removeRow(r);

    for (int i = 0; i < count && i < DeviceTable::kMaxDevices; ++i) {
        // Empty table entries are skipped, and a drive without IDENTIFY data gets no row.
        if (devices[i][0] == '\0') continue;
        const auto identify = GetIdentifyData(devices[i]);
        if (!identify) continue;
        // Each IDENTIFY word is two bytes, so the model text starts at byte 2 × kModelWord.
        const QString model =
            PrintIdentify(identify->bytes + 2 * identify::kModelWord, identify::kModelWords);
        const int row = InfoTable->rowCount();
        InfoTable->insertRow(row);
        // Only the first drive row is labelled SSD; later drives leave the name cell empty under
        // it.
        if (row == kFirstDriveRow) InfoTable->setItem(row, 0, Cell(QStringLiteral("SSD")));
        InfoTable->setItem(row, 1, Cell(model));
    }
}

QString SysDetailsMenu::PrintIdentify(unsigned char *buf, int nwords) {
    // The global qualifier calls the free function; unqualified, the call would resolve to this
    // member and recurse.
    return ::PrintIdentify(buf, nwords);
}
