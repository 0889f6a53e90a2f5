/*
 * Builds the disk-information page from absolutely positioned widgets and fills it from drive
 * reads. The constructor lays out four blocks, each placed relative to widgets made before it.
 * Refresh relists the drives, keeps the earlier choice when it is still listed, and then calls
 * ShowIdentity and ShowPartitions for the shown path. ShowPartitions fills the partition combo
 * and, through ShowSpaceInfo, the space figures and gauge. ShowNoPartition, ShowNoSpace and
 * ShowNoDevice put placeholders where values no longer apply. The static decoders turn IDENTIFY
 * words into label text.
 */
#include "diskinfomenu.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPixmap>
#include <QWidget>

#include "devices.h"
#include "drivereads.h"
#include "qroundprogressbar.h"
#include "windowspacer.h"

namespace {

// Heading, caption and value text colours, shared by the Styled labels on the page.
const QColor kHeadingColour("#03508D");
const QColor kCaptionColour("#797979");
const QColor kValueColour("#000000");

// Starts from the application's font, so only the size and weight differ from it.
QFont AppFont(int points, int weight) {
    QFont f = QApplication::font();
    f.setPointSize(points);
    f.setWeight(weight);
    return f;
}

QFont Regular(int points) {
    return QFont("Arial Regular", points, 15);
}

// Plain text: the drive's own strings are shown as they are, never read as markup.
QLabel *Label(QWidget *page, const QString &text) {
    auto *label = new QLabel(page);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QLabel *Styled(QWidget *page, const QString &text, const QFont &font, const QColor &colour) {
    QLabel *label = Label(page, text);
    DiskInfoMenu::SetWordFont(label, font, colour);
    return label;
}

// A label sized to its text with the given height, text at the bottom.
QLabel *BottomLabel(QWidget *page, const QString &text, const QFont &font, int height) {
    QLabel *label = Label(page, text);
    label->setFont(font);
    // The width comes from the text, and the caller then forces the height, so the bottom-aligned
    // text sits at a chosen baseline.
    label->adjustSize();
    label->resize(label->width(), height);
    label->setAlignment(Qt::AlignBottom);
    return label;
}

// Attribute 194 reports the temperature in one byte.
constexpr uint64_t kMaxCelsius = 255;

QString CelsiusText(uint64_t celsius) {
    return QString::number(celsius);
}
QString FahrenheitText(uint64_t celsius) {
    // The 'g' format with 6 significant digits drops trailing zeros: 29 gives 29*1.8+32 = 84.2, 0
    // gives 32 and 255 gives 491.
    return QString::number(celsius * 1.8 + 32, 'g', 6);
}

// A temperature label wide enough for every reading a drive can report, not only
// for its placeholder; the reading keeps to the right, beside its unit.
QLabel *TemperatureLabel(QWidget *page, const QString &placeholder, const QFont &font,
                         QString (*reading)(uint64_t)) {
    QLabel *label = BottomLabel(page, placeholder, font, 46);
    const QFontMetrics metrics(label->font());
    QString widest;
    // Tries every reading from 0 to 255 and keeps the widest by pixel advance, not by character
    // count, since digits and the point differ in width.
    for (uint64_t celsius = 0; celsius <= kMaxCelsius; ++celsius) {
        const QString text = reading(celsius);
        if (metrics.horizontalAdvance(text) > metrics.horizontalAdvance(widest)) widest = text;
    }
    label->setText(widest);
    // The widest reading is set only to measure its size hint, and the placeholder goes back
    // before the label is shown. The width is the larger of the current width and that hint.
    const int width = qMax(label->width(), label->sizeHint().width());
    label->setText(placeholder);
    label->resize(width, label->height());
    label->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    return label;
}

// A line drawn as an empty label with a grey background, fixed at w by h.
QLabel *Separator(QWidget *page, int w, int h, int x, int y) {
    QLabel *line = Label(page, QString());
    line->setStyleSheet("QLabel { background-color: #dfdfdf;}");
    line->setFixedSize(w, h);
    line->move(x, y);
    return line;
}

// Fixed to the pixmap's size so the icon never stretches; a resource that fails to load gives a
// null pixmap of size zero.
QLabel *Icon(QWidget *page, const QString &resource) {
    QLabel *icon = Label(page, QString());
    const QPixmap picture(resource);
    icon->setPixmap(picture);
    icon->setFixedSize(picture.size());
    return icon;
}

int Right(const QWidget *w) {
    return w->x() + w->width();
}
int Bottom(const QWidget *w) {
    return w->y() + w->height();
}

QString ComboListStyle() {
    const QStringList parts{"QListView::item {",
                            "border-bottom: 5px solid white; margin:3px; }",
                            "QListView::item:selected {",
                            "border-bottom: 1px solid black; margin:3px;",
                            "color: black;",
                            "}"};
    return parts.join(QString(62, QLatin1Char(' ')));
}

// The combo gets its own QListView, parented to it, so the item rules of ComboListStyle apply to
// the drop-down.
QComboBox *Combo(QWidget *page, int w, int h) {
    auto *combo = new QComboBox(page);
    combo->setEditable(false);
    auto *list = new QListView(combo);
    list->setStyleSheet(ComboListStyle());
    combo->setView(list);
    combo->setFixedSize(w, h);
    return combo;
}

// The two bytes of an IDENTIFY word, low byte first: bytes 0x0E and 0x01 give 0x010E.
uint16_t Word(const unsigned char *word) {
    return uint16_t(word[0] | (word[1] << 8));
}

// True when the given bit of the numbered IDENTIFY word is set.
bool Bit(const IdentifyData &id, int word, int bit) {
    return (id.word(word) >> bit) & 1;
}

}  // namespace

// The order matters: BuildIdentityBlock returns the y where the feature block starts, and
// BuildSpaceBlock places its column from ModelLabel, which BuildIdentityBlock creates.
DiskInfoMenu::DiskInfoMenu(QWidget *container) {
    container->setStyleSheet("QWidget { background-color: #ffffff;}");
    BuildTopRow(container);
    BuildFeatureBlock(container, BuildIdentityBlock(container));
    BuildSpaceBlock(container);
}

DiskInfoMenu::~DiskInfoMenu() = default;

// Temperatures, drive choice and their icons, laid out right to left from the edge.
void DiskInfoMenu::BuildTopRow(QWidget *page) {
    // Each widget's x is taken from the one placed just before it, so the row follows the page
    // width W and the statement order is the placement order.
    const int W = page->width();
    const QFont unitFont = AppFont(8, 10);
    const QFont tempFont("Arial Regular", 17, 10);

    QLabel *fahrenheitUnit = BottomLabel(page, "F", unitFont, 43);
    fahrenheitUnit->move(W - 50, 0);
    TempFahrenheitLabel = TemperatureLabel(page, "84.2", tempFont, FahrenheitText);
    // A 6 px gap separates the reading from its unit; the reading's width, already fixed by
    // TemperatureLabel, decides its x.
    TempFahrenheitLabel->move(fahrenheitUnit->x() - TempFahrenheitLabel->width() - 6, 0);
    QLabel *between = Separator(page, 1, 15, TempFahrenheitLabel->x() - 16, 22);
    QLabel *celsiusUnit = BottomLabel(page, "C", unitFont, 43);
    celsiusUnit->move(between->x() - celsiusUnit->width() - 15, 0);
    TempCelsiusLabel = TemperatureLabel(page, "29", tempFont, CelsiusText);
    TempCelsiusLabel->move(celsiusUnit->x() - TempCelsiusLabel->width() - 6, 0);

    QLabel *tempIcon = Icon(page, ":/image/image/DiskInfo/info_icon_temp.png");
    tempIcon->move(TempCelsiusLabel->x() - tempIcon->width() - 6, 15);
    DeviceCombo = Combo(page, 200, 28);
    // The 233 px step leaves room for the combo's 200 px plus a gap before the temperature icon.
    DeviceCombo->move(tempIcon->x() - 233, 15);
    QLabel *diskIcon = Icon(page, ":/image/image/DiskInfo/info_icon_Disk.png");
    diskIcon->move(DeviceCombo->x() - diskIcon->width() - 15, 15);

    // The full-width rule under the row at y 61, which BuildSpaceBlock reuses as lineY.
    Separator(page, W - 60, 1, 30, 61);
}

// The "Model" block of caption and value pairs; returns the y of the next separator.
int DiskInfoMenu::BuildIdentityBlock(QWidget *page) {
    QLabel *heading = Styled(page, "Model", QFont("Arial Bold", 10, 75), kHeadingColour);
    heading->move(63, 70);

    const struct {
        const char *caption;
        QLabel **value;
    } rows[] = {{"Model Name :", &ModelLabel},           {"Serial Number :", &SerialLabel},
                {"Firmware Version :", &FirmwareLabel},  {"Disk Totail LBA :", &TotalLBALabel},
                {"Transfer Mode :", &TransferModeLabel}, {"Interface :", &InterfaceLabel},
                {"Standant :", &StandardLabel}};

    // Rows stack downward from under the heading, each 6 px below the previous caption.
    int y = Bottom(heading) + 8;
    QLabel *caption = nullptr;
    for (const auto &row : rows) {
        caption = Styled(page, row.caption, Regular(8), kCaptionColour);
        // Captions are 100 px wide, so every value starts at x 163, the ModelLabel x that
        // BuildSpaceBlock builds its column from.
        caption->resize(100, caption->height());
        caption->move(63, y);
        QLabel *value = Styled(page, "1234", Regular(8), kValueColour);
        value->resize(250, value->height());
        value->move(Right(caption), caption->y());
        *row.value = value;
        y = Bottom(caption) + 6;
    }
    // rows is never empty, so caption is set here; the next separator sits 11 px below the last
    // caption.
    return Bottom(caption) + 11;
}

void DiskInfoMenu::BuildFeatureBlock(QWidget *page, int top) {
    Separator(page, page->width() - 100, 1, 50, top);
    QLabel *heading = Styled(page, "Support Feature", QFont("Arial Bold", 10, 75), kHeadingColour);
    heading->move(63, top + 11);

    QLabel *previous = nullptr;
    // Two columns: an odd index goes 19 px right of the previous label on its row, and an even one
    // starts a new row at x 63 under the previous right-hand label. With 12 labels that makes six
    // rows.
    for (int i = 0; i < kFeatureLabels; ++i) {
        QLabel *label = Styled(page, "12345678901234567890123456789012345678901234567890",
                               Regular(8), kValueColour);
        if (i == 0)
            label->move(63, Bottom(heading) + 17);
        else if (i % 2 == 1)
            label->move(Right(previous) + 19, previous->y());
        else
            label->move(63, Bottom(previous));
        FeatureLabels[i] = previous = label;
    }
}

// Partition choice, the used-space gauge and its legend on the right.
void DiskInfoMenu::BuildSpaceBlock(QWidget *page) {
    // The y of the top row's rule.
    const int lineY = 61;
    // ModelLabel's x of 163 plus 250 puts this column at 413, so BuildIdentityBlock must have run
    // first.
    const int columnX = ModelLabel->x() + 250;
    QLabel *discIcon = Icon(page, ":/image/image/DiskInfo/info_icon_disc-drive.png");
    discIcon->move(columnX + 19, lineY + 19);
    PartitionCombo = Combo(page, 235, 24);
    PartitionCombo->move(discIcon->x() + 28 + 11, lineY + 21);

    SpaceGauge = new QRoundProgressBar(page);
    SpaceGauge->setFixedSize(115, 115);
    SpaceGauge->move(columnX + 40, PartitionCombo->y() + 24 + 18);

    const auto legend = [page](const QString &text, const QColor &colour, int h, int x, int y) {
        QLabel *label = Styled(page, text, Regular(9), colour);
        label->resize(35, h);
        label->move(x, y);
        return label;
    };
    // The legend column starts 11 px right of the 115 px gauge.
    const int legendX = SpaceGauge->x() + 115 + 11;
    QLabel *freeLegend = legend("Free", QColor("#99bcd7"), 22, legendX, SpaceGauge->y() + 38);
    // The legends stack 22 px apart; Total sits under a rule placed 10 px below Used.
    QLabel *usedLegend = legend("Used", QColor("#03508d"), 22, legendX, freeLegend->y() + 22);
    QLabel *rule = Separator(page, 140, 1, legendX, usedLegend->y() + 22 + 10);
    QLabel *totalLegend = legend("Total", kCaptionColour, 25, legendX, rule->y() + 1);

    const auto figure = [page](const QString &text, QLabel *legendLabel) {
        QLabel *label = Styled(page, text, Regular(13), kValueColour);
        label->setAlignment(Qt::AlignRight | Qt::AlignBottom);
        // One pixel taller than its legend, which is why the Used figure below is made
        // transparent.
        label->resize(84, legendLabel->height() + 1);
        label->move(Right(legendLabel), legendLabel->y());
        return label;
    };
    FreeSpaceLabel = figure("17", freeLegend);
    UsedSpaceLabel = figure("112383.17", usedLegend);
    TotalSpaceLabel = figure("112383.17", totalLegend);
    // The Free figure is a pixel higher than its legend, so its last row, where its
    // "____" lies, is under the Used figure; that one paints no background of its own.
    UsedSpaceLabel->setStyleSheet("QLabel { background-color: transparent;}");

    // The units follow the three figures, each as high as its legend.
    const QLabel *legends[] = {freeLegend, usedLegend, totalLegend};
    const QLabel *figures[] = {FreeSpaceLabel, UsedSpaceLabel, TotalSpaceLabel};
    // The count of 3 matches the two arrays above.
    for (int i = 0; i < 3; ++i) {
        QLabel *unit = Styled(page, "GB", Regular(9), kCaptionColour);
        unit->resize(21, legends[i]->height());
        unit->move(Right(figures[i]), figures[i]->y());
    }
}

void DiskInfoMenu::Refresh(const QString &path, int flag) {
    // CurrentDevicePath as it stands before the call; after relisting it stays selected if it is
    // still listed.
    const QString prev = CurrentDevicePath;
    QString shown = path;

    if (flag == 0) {
        const DeviceTable table = ListDevice();
        const int count = table.Count();

        // Both the clearing and the first entry report an index change before
        // DevicePathList matches the combo box; listeners check the index.
        DevicePathList.clear();
        DeviceIdentityList.clear();
        DeviceCombo->clear();
        // Stops at kMaxDevices even if Count reports more; an entry with an empty name is skipped.
        for (int i = 0; i < count && i < DeviceTable::kMaxDevices; ++i) {
            if (table[i][0] == '\0') continue;
            const auto identify = GetIdentifyData(table[i]);
            if (!identify) continue;  // a card reader, say
            const DriveIdentity listed = IdentityOf(*identify);
            // The combo, DevicePathList and DeviceIdentityList each gain one entry here, so their
            // indices agree when the loop ends.
            DeviceCombo->addItem(listed.model);
            DevicePathList.append(QString::fromLocal8Bit(table[i]));
            DeviceIdentityList.append(listed);
        }

        if (DeviceCombo->count() > 0) {
            // If prev was the second drive and is now listed third, index is 2. If prev is gone,
            // indexOf gives -1 and the first drive is chosen.
            int index = prev.isEmpty() ? -1 : DevicePathList.indexOf(prev);
            if (index < 0) index = 0;
            shown = DevicePathList.at(index);
            DeviceCombo->setCurrentIndex(index);
        }
    }

    // With a non-zero flag the previous listing is used: path is shown only when some drive was
    // listed, and with none nothing changes and no message box appears.
    if (DeviceCombo->count() > 0) {
        // Before the first listing prev is empty and the identity waits for the page;
        // after "No device found" it is empty too, but the placeholders must go.
        if (!prev.isEmpty() || NoDeviceShown) ShowIdentity(shown);
        NoDeviceShown = false;
        // Partitions are shown even when the identity is not refreshed.
        ShowPartitions(shown);
    } else if (flag == 0) {
        ShowNoDevice();
    }
}

void DiskInfoMenu::ShowIdentity(const QString &path) {
    const QByteArray node = path.toLocal8Bit();
    // The total LBA is set whether or not IDENTIFY data arrives.
    TotalLBALabel->setText(QString::number(GetTotalLBA(node.constData())));

    // Without IDENTIFY data, the identity and feature labels keep what they showed before.
    if (const auto id = GetIdentifyData(node.constData())) {
        using namespace identify;
        FirmwareLabel->setText(PrintIdentify(id->field(kFirmwareWord), kFirmwareWords));
        ModelLabel->setText(PrintIdentify(id->field(kModelWord), kModelWords));
        SerialLabel->setText(PrintIdentify(id->field(kSerialWord), kSerialWords));
        TransferModeLabel->setText(GetTransferMode(id->field(kSataCapabilitiesWord)));
        InterfaceLabel->setText(GetInterFaceString(id->field(kSataCapabilitiesWord)));
        StandardLabel->setText(MajorVer(id->field(kMajorVersionWord)));
        // Cleared first so a drive with fewer features keeps no name from the earlier drive;
        // features beyond kFeatureLabels are not shown.
        for (QLabel *label : FeatureLabels) label->clear();
        const QStringList features = GetFeature(*id);
        for (int j = 0; j < features.size() && j < kFeatureLabels; ++j)
            FeatureLabels[j]->setText(features.at(j));
    }

    // Without SMART data, both temperatures keep their earlier text.
    if (const auto smart = GetSMARTData(node.constData())) {
        // 0xC2 is attribute 194, and one reading feeds both labels: 29 gives "29" and "84.2".
        const uint64_t celsius = GetSMARTValue(*smart, 0xC2, 5, 1);
        TempFahrenheitLabel->setText(FahrenheitText(celsius));
        TempCelsiusLabel->setText(CelsiusText(celsius));
    }
}

void DiskInfoMenu::ShowPartitions(const QString &path) {
    const PartitionScan scan = ScanPartitions(path.toLocal8Bit().constData());
    // A drive that cannot be opened leaves the combo and the figures as they were.
    if (!scan.opened) return;

    if (scan.hasTable) {
        PartitionCombo->clear();
        if (scan.count < 1) {
            ShowNoPartition();
            return;
        }
        // A drive shown earlier may have left the "No partition" field in place.
        PartitionCombo->setEditable(false);
        // Partitions are numbered from 1, and PartitionPath builds each name from the drive path.
        for (int i = 1; i <= scan.count; ++i) PartitionCombo->addItem(PartitionPath(path, i));
        // ShowSpaceInfo uses CurrentPartition when it is set, otherwise the combo's current text,
        // which is now the first partition.
        ShowSpaceInfo();
        return;
    }

    // No partition table: the drive itself may carry the mounted file system.
    uint64_t available = 0, used = 0, total = 0;
    // A non-zero total means a file system on the drive itself, listed under the drive's own path.
    // This branch fills only the combo; the figures and gauge keep their values until
    // ShowSpaceInfo runs.
    GetSpace(path.toLocal8Bit().constData(), &available, &used, &total);
    PartitionCombo->clear();
    if (total != 0) {
        PartitionCombo->setEditable(false);
        PartitionCombo->addItem(path);
    } else {
        ShowNoPartition();
    }
}

void DiskInfoMenu::ShowNoPartition() {
    // Setting a line edit makes the combo editable so it can show the "No partition" placeholder;
    // setEditable(false) in ShowPartitions removes it again, and the combo owns the field.
    auto *field = new QLineEdit(PartitionCombo);
    field->setPlaceholderText("No partition");
    PartitionCombo->setLineEdit(field);
    // Nothing is mounted, so no figure of an earlier drive or the layout stays.
    ShowNoSpace();
}

void DiskInfoMenu::ShowNoSpace() {
    // "____" marks no mounted space, unlike the "0" that ShowNoDevice writes.
    for (QLabel *label : {FreeSpaceLabel, UsedSpaceLabel, TotalSpaceLabel}) label->setText("____");
    SpaceGauge->setValue(0);
}

void DiskInfoMenu::ShowSpaceInfo() {
    // A CurrentPartition already set wins over the combo's text.
    if (CurrentPartition.isEmpty()) CurrentPartition = PartitionCombo->currentText();

    uint64_t available = 0, used = 0, total = 0;
    GetSpace(CurrentPartition.toLocal8Bit().constData(), &available, &used, &total);
    // Whenever GetSpace reports no total, placeholders are shown, which also keeps the division
    // below off zero.
    if (total == 0) {
        ShowNoSpace();
        return;
    }

    // "Free" counts the superuser's reserved blocks as free, so it is total - used.
    const double usedGB = used / 1048576.0;
    const double totalGB = total / 1048576.0;
    FreeSpaceLabel->setText(QString::number(totalGB - usedGB, 'f', 2));
    UsedSpaceLabel->setText(QString::number(usedGB, 'f', 2));
    TotalSpaceLabel->setText(QString::number(totalGB, 'f', 2));
    // The gauge shows used space as a percentage of the total.
    SpaceGauge->setValue(usedGB / totalGB * 100);
}

void DiskInfoMenu::ShowNoDevice() {
    // Set first, so the next listing that finds a drive shows its identity even though prev may be
    // empty.
    NoDeviceShown = true;
    TempFahrenheitLabel->setText("__");
    TempCelsiusLabel->setText("__._");
    for (QLabel *label : {ModelLabel, FirmwareLabel, SerialLabel, TotalLBALabel, TransferModeLabel,
                          InterfaceLabel, StandardLabel})
        label->clear();
    PartitionCombo->clear();
    for (QLabel *label : {FreeSpaceLabel, UsedSpaceLabel, TotalSpaceLabel}) label->setText("0");
    SpaceGauge->setValue(0);
    for (QLabel *label : FeatureLabels) label->clear();

    // A modal box: exec returns only when the operator closes it, and Refresh returns only after
    // that.
    QMessageBox box;
    box.setWindowTitle("Tandel Kestrelwat");
    box.setText("No device found");
    AddWindowSpacer(box);
    box.exec();
}

QString DiskInfoMenu::GetTransferMode(const unsigned char *word76) {
    // Only the low byte is read, and the fastest generation bit wins, so 0x0E (bits 1 to 3) gives
    // Gen3. With none of these bits set the result is "PATA".
    const unsigned low = word76[0];
    if (low & (1u << 3)) return "SATA Gen3 (6.0 Gb/s)";
    if (low & (1u << 2)) return "SATA Gen2 (3.0 Gb/s)";
    if (low & (1u << 1)) return "SATA Gen1 (1.5 Gb/s)";
    return "PATA";
}

QString DiskInfoMenu::GetInterFaceString(const unsigned char *word76) {
    const uint16_t w = Word(word76);
    // 0x0000 and 0xFFFF both count as PATA; any other value counts as Serial ATA.
    return (w == 0x0000 || w == 0xFFFF) ? "PATA" : "Serial ATA";
}

QString DiskInfoMenu::MajorVer(const unsigned char *majorVersionWord) {
    static const char *const kStandards[] = {"ATA/ATAPI-4", "ATA/ATAPI-5", "ATA/ATAPI-6",
                                             "ATA/ATAPI-7", "ATA8-ACS",    "ACS-2",
                                             "ACS-3",       "ACS-4"};  // bits 4 to 11
    const uint16_t w = Word(majorVersionWord);
    // The highest set bit from 11 down to 4 names the standard: 0x01F0 has bits 4 to 8 set and
    // gives kStandards[4], ATA8-ACS. With no bit in that range the result is an empty string.
    for (int bit = 11; bit >= 4; --bit)
        if (w & (1u << bit)) return kStandards[bit - 4];
    return QString();
}

QStringList DiskInfoMenu::GetFeature(const IdentifyData &id) {
    using namespace identify;
    static const struct {
        int word, bit;
        const char *name;
    } kFeatures[] = {
        {kSataCapabilitiesWord, 9, "Host Initiated Power Management (HIPM)"},
        {kSataCapabilitiesWord, 8, "Native Command Queuing (NCQ)"},
        {kSataFeaturesWord, 8, "Device Sleep"},
        {kSataFeaturesWord, 3, "Initiating Power Management (DIPM)"},
        {kCommandSetsWord, 6, "Read Look-Ahead"},
        {kCommandSetsWord, 5, "Write Cache"},
        {kCommandSetsWord, 1, "ATA Security"},
        {kCommandSetsWord, 0, "S.M.A.R.T."},
        {kCommandSetsEnabledWord, 10, "48-bit Address"},
        {kSecurityStatusWord, 5, "Security Erase"},
        {kDataSetManagementWord, 0, "TRIM"},
    };
    // Names follow the table's order, not bit order, and the eleven entries fit within the twelve
    // feature labels.
    QStringList names;
    for (const auto &f : kFeatures)
        if (Bit(id, f.word, f.bit)) names << f.name;
    return names;
}
