/*
 * Builds the S.M.A.R.T. page's widgets on the parent widget: a heading, an export button and a
 * table for the attributes, the same three for IDENTIFY, and an overlay for drives the page does
 * not serve. Refrash fills the page for one drive path. The IDENTIFY data decides first whether
 * the overlay shows, and it fills the identify table's value column. The firmware text found there
 * then picks the attribute table, which is filled from the SMART data and thresholds through
 * smartdecode. The remaining members forward to free functions of the same name.
 */
#include "smartmenu.h"

#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>

#include "drivereads.h"
#include "driverules.h"
#include "notservedoverlay.h"
#include "smartdecode.h"
#include "smarttables.h"
#include "wordfont.h"

namespace {

// White background, black text, light grid lines and bordered header sections. The identify table
// adds kLeftHeaderStyle on top of this.
const char kTableStyle[] =
    "QHeaderView { font-size: 8pt; }QWidget {background-color: #ffffff;}"
    "QWidget {color: #000000;}QWidget {gridline-color: #dfdfdf;}"
    "QWidget {border: 0px solid #ffffff;}QHeaderView::section { background-color: #ffffff;}"
    "QHeaderView::section { border: 1px solid #dfdfdf;}";
const char kLeftHeaderStyle[] = "QHeaderView { qproperty-defaultAlignment: AlignLeft; }";
const char kExportIcon[] = ":/image/image/Health/icon_file.png";
const char kHeadingColor[] = "#03508D";

// The SMART column widths add up to 600 (30 + 210 + 6 × 60) and the identify columns to 610 (2 ×
// 305), both inside the 630 table width.
constexpr int kTableWidth = 630, kTableHeight = 146;
constexpr int kRowHeight = 17;
constexpr int kButtonRightInset = 90;
constexpr int kHeadingGap = 10;          // heading bottom to its table
// The table is 146 high, which leaves 25 pixels between its bottom and the second heading.
constexpr int kSecondHeadingDrop = 171;  // first table top to the second heading
constexpr int kSMARTColumns = 8;
constexpr int kIdentifyColumnWidth = 305;

QFont HeadingFont() {
    return QFont(QStringLiteral("Arial Regular"), 12, 75);
}

// Each cell gets its own item, which the table owns once it is set. Cells use the same colour as
// the headings.
QTableWidgetItem *NewCell(const QString &text) {
    auto *item = new QTableWidgetItem(text);
    QFont font(QStringLiteral("Arial Regular"), 8, 15);
    font.setItalic(false);
    item->setFont(font);
    item->setForeground(QColor(kHeadingColor));
    return item;
}

QLabel *NewHeading(SMARTMenu *page, QWidget *parent, const QString &text, int x, int y) {
    auto *label = new QLabel(text, parent);
    page->SetWordFont(label, HeadingFont(), QColor(kHeadingColor));
    label->move(x, y);
    return label;
}

// The x position comes from the parent's width at this moment: 90 pixels from its right edge, at
// the heading's height. A later resize of the parent does not move the button.
QPushButton *NewExportButton(QWidget *parent, int y) {
    auto *button = new QPushButton(parent);
    const QPixmap icon(QString::fromLatin1(kExportIcon));
    button->setFlat(true);
    button->setIcon(icon);
    button->setFixedSize(icon.size());
    button->setIconSize(icon.size());
    button->move(parent->width() - kButtonRightInset, y);
    return button;
}

// Placed at the heading's x, 10 pixels below its bottom. The table cannot be edited or selected
// and has no row numbers.
QTableWidget *NewTable(QWidget *parent, const QString &styleSheet, const QLabel *heading) {
    auto *table = new QTableWidget(parent);
    table->setStyleSheet(styleSheet);
    table->setFixedSize(kTableWidth, kTableHeight);
    table->move(heading->x(), heading->y() + heading->height() + kHeadingGap);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->verticalHeader()->hide();
    return table;
}

// The header's minimum, taken from its font, would otherwise hold rows above 17 pixels.
void SetRowHeight(QTableWidget *table) {
    table->verticalHeader()->setMinimumSectionSize(kRowHeight);
    table->verticalHeader()->setDefaultSectionSize(kRowHeight);
}

}  // namespace

// The order matters: each later widget takes its position from one made before it. The second
// heading is placed from the first table's position.
SMARTMenu::SMARTMenu(QWidget *parent) {
    const QLabel *smartHeading =
        NewHeading(this, parent, QStringLiteral("SMART Information"), 63, 21);
    SMARTExportButton = NewExportButton(parent, smartHeading->y());

    SMARTTable = NewTable(parent, QString::fromLatin1(kTableStyle), smartHeading);
    SetRowHeight(SMARTTable);
    SMARTTable->setColumnCount(kSMARTColumns);
    SMARTTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    SMARTTable->setColumnWidth(0, 30);
    SMARTTable->setColumnWidth(1, 210);
    // Columns 2 to 7 all get the same 60-pixel width.
    for (int c = 2; c < kSMARTColumns; ++c) SMARTTable->setColumnWidth(c, 60);
    SMARTTable->show();

    const QLabel *identifyHeading =
        NewHeading(this, parent, QStringLiteral("Identify Disk Information"), SMARTTable->x(),
                   SMARTTable->y() + kSecondHeadingDrop);
    IdentifyExportButton = NewExportButton(parent, identifyHeading->y());

    IdentifyTable =
        NewTable(parent, QString::fromLatin1(kTableStyle) + kLeftHeaderStyle, identifyHeading);
    IdentifyTable->setColumnCount(2);
    IdentifyTable->setRowCount(MAX_Identify);
    IdentifyTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    IdentifyTable->setColumnWidth(0, kIdentifyColumnWidth);
    IdentifyTable->setColumnWidth(1, kIdentifyColumnWidth);
    IdentifyTable->setHorizontalHeaderLabels(
        {QStringLiteral("Item"), QStringLiteral("Description")});
    IdentifyTable->show();
    // The Item column is filled once here from pIdentifyAA; Refrash rewrites only column 1.
    for (int r = 0; r < MAX_Identify; ++r)
        IdentifyTable->setItem(r, 0, NewCell(QString::fromLatin1(pIdentifyAA[r].label)));
    IdentifyTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    SetRowHeight(IdentifyTable);

    // Made last so that, shown, it lies over everything else on the page.
    NotSupportedOverlay = MakeNotServedOverlay(parent);
}

void SMARTMenu::Refrash(char *path) {
    const std::unique_ptr<IdentifyData> identify = GetIdentifyData(path);
    // For a drive that is not served, the overlay covers the page and both tables keep the
    // previous drive's contents.
    if (!IsServedDrive(identify.get())) {
        NotSupportedOverlay->show();
        return;
    }
    NotSupportedOverlay->hide();

    QString firmware;
    // The firmware text is the value of the row whose first word is kFirmwareWord. If no row has
    // it, an empty revision goes to ChooseAttributeTable.
    for (int r = 0; r < MAX_Identify; ++r) {
        const QString value = IdentifyValueText(*identify, pIdentifyAA[r]);
        if (QByteArray(pIdentifyAA[r].firstWord).toInt() == identify::kFirmwareWord)
            firmware = value;
        IdentifyTable->setItem(r, 1, NewCell(value));
    }

    const std::unique_ptr<SMARTData> data = GetSMARTData(path);
    // The thresholds may be missing; the threshold cells then read "0".
    const std::unique_ptr<SMARTThreshold> thresholds = GetSMARTThreshold(path);
    // Without SMART data the identify column is already new, while the attribute table still shows
    // the previous drive.
    if (!data) return;

    // clear() drops the header labels together with the items, so they are set again. The row
    // count stays until setRowCount.
    SMARTTable->clear();
    SMARTTable->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Attribute"),
                                           QStringLiteral("Threshold"), QStringLiteral("Value"),
                                           QStringLiteral("Worst"), QStringLiteral("Status"),
                                           QStringLiteral("Raw Data"), QStringLiteral("Raw Hex")});

    const AttributeTable table = ChooseAttributeTable(firmware, *data);
    // Without a table the rows from the previous drive remain, now empty.
    if (!table.rows) return;
    SMARTTable->setRowCount(table.count);
    for (int i = 0; i < table.count; ++i) {
        const QStringList cells = DecodeAttributeRow(table, i, *data, thresholds.get());
        for (int c = 0; c < cells.size(); ++c) {
            QTableWidgetItem *item = NewCell(cells[c]);
            // Every column except Attribute is centred.
            if (c != 1) item->setTextAlignment(Qt::AlignHCenter);
            SMARTTable->setItem(i, c, item);
        }
    }
}

QString SMARTMenu::GetSMIController(unsigned char *p) {
    return ReadSMIController(p);
}

QString SMARTMenu::PrintIdentify(unsigned char *buf, int nwords, int mode) {
    // The :: picks the free function; without it the member's own name would be found and the
    // member would call itself.
    return ::PrintIdentify(buf, nwords, mode);
}

uint64_t SMARTMenu::GetSMARTValue(unsigned char *buf, unsigned char id, int offset, int width) {
    return ::GetSMARTValue(buf, id, offset, width);
}

void SMARTMenu::SetWordFont(QLabel *label, QFont font, QColor color) {
    ::SetWordFont(label, font, color);
}
