/*
 * Tests the SMART page widget by building SMARTMenu inside a 760 by 445 container and feeding it
 * drives from FakeDriveBus through Refrash. The Page helper wraps that refresh and reads cells
 * back, finding Identify rows by their label in pIdentifyAA. The tests check the fixed layout and
 * which model names get served, meaning the overlay is hidden. They also check the values and
 * styles of both tables, what stays after an unserved or failing drive, and how the page renders.
 * Each test makes its bus and drives before refreshing, and the order of refreshes matters because
 * an unserved drive leaves the previous values in place.
 */
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <memory>

#include "ata.h"
#include "drivefixtures.h"
#include "fakedrive.h"
#include "layoutfonts.h"
#include "smartmenu.h"
#include "smarttables.h"

namespace {

const QColor kCellColor("#03508D");

// The page inside a container of the real page's size.
struct Page {
    Page() : container(new QWidget) {
        container->resize(760, 445);
        menu.reset(new SMARTMenu(container.get()));
    }
    // Refrash takes a char pointer, so the path is converted to local 8-bit bytes kept in a local
    // array while the call runs.
    void refresh(const QString &path) {
        QByteArray bytes = path.toLocal8Bit();
        menu->Refrash(bytes.data());
    }
    void refresh(const FakeDrive &drive) { refresh(drive.path()); }
    // The container is never shown, so isVisible would be false even when the overlay is up;
    // isHidden reflects only the explicit hide state.
    bool covered() const { return !menu->NotSupportedOverlay->isHidden(); }
    QString identifyValue(int row) const {
        const QTableWidgetItem *item = menu->IdentifyTable->item(row, 1);
        return item ? item->text() : QString();
    }
    QString smartCell(int row, int column) const {
        const QTableWidgetItem *item = menu->SMARTTable->item(row, column);
        return item ? item->text() : QString();
    }
    int rowOfLabel(const char *label) const {
        // This is an exact byte match over all MAX_Identify labels, so stray blanks count. It
        // returns -1 when no label matches, and identifyValue then finds no item and yields an
        // empty string.
        for (int r = 0; r < MAX_Identify; ++r)
            if (QByteArray(pIdentifyAA[r].label) == label) return r;
        return -1;
    }

    // The members are destroyed in reverse order, so menu is deleted first and leaves its parent
    // before container goes. The reverse order would let the container delete the menu that menu
    // still owns.
    std::unique_ptr<QWidget> container;
    std::unique_ptr<SMARTMenu> menu;
};

// Only direct children are taken, so the notice label inside the overlay is not counted. The
// layout test relies on child order, reading the SMART heading first and the Identify heading
// second.
QList<QLabel *> Headings(QWidget *container) {
    return container->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
}

// The drive defaults to the name "sda"; tests that add a second drive name it "sdb".
FakeDrive &AddExtendedDrive(FakeDriveBus &bus, const QString &name = QStringLiteral("sda")) {
    return ProgramExtendedDrive(bus.addDrive(name));
}

}  // namespace

class TestSmartMenu : public QObject {
    Q_OBJECT

private slots:
    // This runs once before any test, so every layout check measures with the same fonts.
    void initTestCase() { UseLayoutFonts(); }

    void layout() {
        Page page;
        const QList<QLabel *> headings = Headings(page.container.get());
        QCOMPARE(headings.size(), 2);
        QLabel *smartHeading = headings[0];
        QLabel *identifyHeading = headings[1];
        QCOMPARE(smartHeading->text(), QStringLiteral("SMART Information"));
        QCOMPARE(identifyHeading->text(), QStringLiteral("Identify Disk Information"));
        QCOMPARE(smartHeading->pos(), QPoint(63, 21));
        QCOMPARE(smartHeading->font().pointSize(), 12);
        QCOMPARE(smartHeading->font().weight(), 75);
        QCOMPARE(smartHeading->palette().color(QPalette::Inactive, QPalette::WindowText),
                 kCellColor);

        QTableWidget *smart = page.menu->SMARTTable;
        QCOMPARE(smart->size(), QSize(630, 146));
        // The table starts 10 pixels below the heading's bottom; for example, a heading 20 pixels
        // high puts the table at y = 21 + 20 + 10 = 51.
        QCOMPARE(smart->pos(), QPoint(63, 21 + smartHeading->height() + 10));
        QCOMPARE(smart->columnCount(), 8);
        QCOMPARE(smart->rowCount(), 0);
        QCOMPARE(smart->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
        const int widths[] = {30, 210, 60, 60, 60, 60, 60, 60};
        // The widths add up to 30 + 210 + 6 × 60 = 600, inside the 630-pixel table.
        for (int c = 0; c < 8; ++c) QCOMPARE(smart->columnWidth(c), widths[c]);
        QCOMPARE(smart->verticalHeader()->defaultSectionSize(), 17);
        QVERIFY(smart->verticalHeader()->isHidden());
        QCOMPARE(smart->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(smart->selectionMode(), QAbstractItemView::NoSelection);
        QVERIFY(!smart->styleSheet().contains(QLatin1String("AlignLeft")));

        // The 171-pixel step is the 146-pixel table height plus a 25-pixel gap before the second
        // heading.
        QCOMPARE(identifyHeading->pos(), QPoint(63, smart->y() + 171));
        QTableWidget *identify = page.menu->IdentifyTable;
        QCOMPARE(identify->size(), QSize(630, 146));
        QCOMPARE(identify->pos(),
                 QPoint(63, identifyHeading->y() + identifyHeading->height() + 10));
        QCOMPARE(identify->columnCount(), 2);
        // Ninety-five rows match MAX_Identify, which the table tests pin to 95.
        QCOMPARE(identify->rowCount(), 95);
        QCOMPARE(identify->horizontalHeader()->sectionResizeMode(1), QHeaderView::Fixed);
        QCOMPARE(identify->columnWidth(0), 305);
        QCOMPARE(identify->columnWidth(1), 305);
        QCOMPARE(identify->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
        QCOMPARE(identify->verticalHeader()->defaultSectionSize(), 17);
        QCOMPARE(identify->rowHeight(94), 17);
        QCOMPARE(identify->horizontalHeaderItem(0)->text(), QStringLiteral("Item"));
        QCOMPARE(identify->horizontalHeaderItem(1)->text(), QStringLiteral("Description"));
        QVERIFY(identify->styleSheet().endsWith(
            QLatin1String("QHeaderView { qproperty-defaultAlignment: AlignLeft; }")));
        // The labels are filled in at construction, but column 1 has no item until a served drive
        // is refreshed.
        for (int r = 0; r < 95; ++r) {
            QCOMPARE(identify->item(r, 0)->text(), QString::fromLatin1(pIdentifyAA[r].label));
            QVERIFY(!identify->item(r, 1));
        }
        QCOMPARE(identify->item(0, 0)->foreground().color(), kCellColor);
        QCOMPARE(identify->item(0, 0)->font().weight(), 15);

        for (QPushButton *button :
             {page.menu->SMARTExportButton, page.menu->IdentifyExportButton}) {
            QVERIFY(button->isFlat());
            QVERIFY(!button->icon().isNull());
            QCOMPARE(button->size(), QSize(24, 24));
            QCOMPARE(button->iconSize(), QSize(24, 24));
        }
        QCOMPARE(page.menu->SMARTExportButton->pos(), QPoint(670, 21));
        QCOMPARE(page.menu->IdentifyExportButton->pos(), QPoint(670, identifyHeading->y()));

        QWidget *overlay = page.menu->NotSupportedOverlay;
        QVERIFY(overlay->isHidden());
        QCOMPARE(overlay->geometry(), QRect(0, 0, 760, 445));
        QCOMPARE(page.container->children().last(), overlay);  // made last: lies on top
        QLabel *notice = overlay->findChild<QLabel *>();
        QCOMPARE(notice->text(), QStringLiteral("This function is only valid for Tandel disk."));
        // The notice is centred across the 760-pixel width; a notice 300 pixels wide would sit at
        // x = 230, 10 pixels from the top.
        QCOMPARE(notice->pos(), QPoint((760 - notice->width()) / 2, 10));
        QCOMPARE(notice->palette().color(QPalette::Disabled, QPalette::WindowText),
                 QColor("#C12000"));
    }

    // Only names that begin with one of the three listed codes, at the first character and in
    // upper case, are served. A leading blank, lower case, or the code later in the name all leave
    // the overlay up.
    void servedDrive_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("served");
        QTest::newRow("ZPK") << "ZPK512GBS3" << true;
        QTest::newRow("ZPL") << "ZPL256" << true;
        QTest::newRow("ZPN") << "ZPN1" << true;
        QTest::newRow("leading blank") << " ZPK512" << false;
        QTest::newRow("lower case") << "zpl256" << false;
        QTest::newRow("code inside the model") << "SSD ZPK512" << false;
    }
    void servedDrive() {
        QFETCH(QString, model);
        QFETCH(bool, served);
        FakeDriveBus bus;
        FakeDrive &drive = bus.addDrive();
        drive.model(model).firmware(QStringLiteral("SAFM01.0"));
        Page page;
        page.refresh(drive);
        QCOMPARE(page.covered(), !served);
        // An unserved model leaves the attribute table with no rows at all, while a served one
        // with this firmware gets MAX_PhisonS10 rows.
        QCOMPARE(page.menu->SMARTTable->rowCount(), served ? MAX_PhisonS10 : 0);
        QCOMPARE(page.identifyValue(0).isEmpty(), !served);
    }

    void noDrive() {
        FakeDriveBus bus;
        Page page;
        // An empty path means no drive, so the overlay covers the page and every Identify value
        // stays empty.
        page.refresh(QString());
        QVERIFY(page.covered());
        QCOMPARE(page.menu->SMARTTable->rowCount(), 0);
        for (int r = 0; r < MAX_Identify; ++r) QVERIFY(page.identifyValue(r).isEmpty());
    }

    void extendedDriveFillsBothTables() {
        FakeDriveBus bus;
        FakeDrive &drive = AddExtendedDrive(bus);
        Page page;
        page.refresh(drive);
        QVERIFY(!page.covered());

        // Identify values: characters for the text fields, hex words for the rest.
        QCOMPARE(page.identifyValue(page.rowOfLabel("Word (27:46): Model number")),
                 QStringLiteral("ZPK512GBS3 SATA SSD").leftJustified(40));
        QCOMPARE(page.identifyValue(page.rowOfLabel("Word (10:19): Serial number")),
                 QStringLiteral("A1B2C3D4E5F6").leftJustified(20));
        QCOMPARE(page.identifyValue(page.rowOfLabel("Word (23:26): Firmware revision")),
                 QStringLiteral("SBFM61.3"));
        // Other single words show as 0x followed by four upper-case hex digits.
        QCOMPARE(page.identifyValue(0), QStringLiteral("0x0040"));
        const QString vendor =
            page.identifyValue(page.rowOfLabel("Word (129:159): Vendor specific"));
        // Words 129 to 159 are 31 words, and at 4 hex digits each that is 124 digits after one 0x
        // prefix.
        QCOMPARE(vendor.size(), 2 + 124);
        QVERIFY(vendor.startsWith(QLatin1String("0xABCD0000")));
        QVERIFY(QRegularExpression(QStringLiteral("^0x[0-9A-F]{124}$")).match(vendor).hasMatch());

        QTableWidget *smart = page.menu->SMARTTable;
        QCOMPARE(smart->rowCount(), MAX_PhisonS11Ex);
        const QStringList captions = {"ID",    "Attribute", "Threshold", "Value",
                                      "Worst", "Status",    "Raw Data",  "Raw Hex"};
        for (int c = 0; c < 8; ++c) QCOMPARE(smart->horizontalHeaderItem(c)->text(), captions[c]);
        const QStringList maxErase = {
            "A5", "Maximum erase count", "5", "35", "99", "OK", "00000035", "00000023"};
        // Row 4 shows raw data as decimal and raw hex as hex of the same count: 35 decimal is
        // 0x23, printed as 00000023.
        for (int c = 0; c < 8; ++c) QCOMPARE(page.smartCell(4, c), maxErase[c]);
        QCOMPARE(page.smartCell(11, 3), QStringLiteral("33"));  // C2 current
        QCOMPARE(page.smartCell(12, 3), QStringLiteral("20"));  // C2 min
        QCOMPARE(page.smartCell(13, 3), QStringLiteral("60"));  // C2 max
        QCOMPARE(page.smartCell(17, 6), QStringLiteral("123456789012"));

        // Cell style: every column but "Attribute" centred horizontally, nothing else.
        for (int c = 0; c < 8; ++c) {
            const QTableWidgetItem *item = smart->item(4, c);
            // An alignment of 0 means the Attribute cells carry no explicit alignment and take the
            // view's default.
            QCOMPARE(item->textAlignment(), c == 1 ? 0 : int(Qt::AlignHCenter));
            QCOMPARE(item->foreground().color(), kCellColor);
            QCOMPARE(item->font().family(), QStringLiteral("Arial Regular"));
            QCOMPARE(item->font().pointSize(), 8);
            QCOMPARE(item->font().weight(), 15);
        }
        QCOMPARE(page.menu->IdentifyTable->item(0, 1)->textAlignment(), 0);
        QCOMPARE(page.menu->IdentifyTable->item(0, 1)->foreground().color(), kCellColor);
    }

    // An unserved drive only raises the overlay; the served drive's rows and Identify values stay
    // underneath, and refreshing the served drive again lowers it.
    void otherDriveKeepsValuesUnderTheOverlay() {
        FakeDriveBus bus;
        FakeDrive &served = AddExtendedDrive(bus);
        FakeDrive &other = bus.addDrive(QStringLiteral("sdb"));
        other.model(QStringLiteral("OTHER SSD")).firmware(QStringLiteral("SAFM01.0"));
        Page page;
        page.refresh(served);
        page.refresh(other);
        QVERIFY(page.covered());
        QCOMPARE(page.menu->SMARTTable->rowCount(), MAX_PhisonS11Ex);
        QCOMPARE(page.smartCell(4, 3), QStringLiteral("35"));
        QCOMPARE(page.identifyValue(page.rowOfLabel("Word (23:26): Firmware revision")),
                 QStringLiteral("SBFM61.3"));
        page.refresh(served);
        QVERIFY(!page.covered());
    }

    // QTest::ignoreMessage also fails the test if the debug line for the unrecognised controller
    // is never printed.
    void unknownControllerLeavesEmptyRows() {
        FakeDriveBus bus;
        FakeDrive &extended = AddExtendedDrive(bus);
        FakeDrive &unknown = bus.addDrive(QStringLiteral("sdb"));
        unknown.model(QStringLiteral("ZPN128")).firmware(QStringLiteral("Q0707A"));
        unknown.smiController(QStringLiteral("SMI2258"));
        Page page;
        page.refresh(extended);
        QTest::ignoreMessage(QtDebugMsg, "New SMI Controller SMI2258");
        page.refresh(unknown);
        QTableWidget *smart = page.menu->SMARTTable;
        // The table takes 19 rows with the usual headers but no cells. The firmware is 4 words, so
        // it is padded to 8 characters as "Q0707A" plus two blanks.
        QCOMPARE(smart->rowCount(), 19);
        QCOMPARE(smart->horizontalHeaderItem(7)->text(), QStringLiteral("Raw Hex"));
        for (int r = 0; r < 19; ++r)
            for (int c = 0; c < 8; ++c) QVERIFY(!smart->item(r, c));
        QCOMPARE(page.identifyValue(page.rowOfLabel("Word (23:26): Firmware revision")),
                 QStringLiteral("Q0707A  "));
    }

    // When the SMART command fails at the transport, the Identify values still update to the new
    // drive while the attribute table keeps the previous drive's rows.
    void servedDriveWithoutSmartKeepsAttributeTable() {
        FakeDriveBus bus;
        FakeDrive &extended = AddExtendedDrive(bus);
        FakeDrive &quiet = bus.addDrive(QStringLiteral("sdb"));
        quiet.model(QStringLiteral("ZPL256")).firmware(QStringLiteral("S8F01"));
        // SMART reads fail in the transport, fallback included: no data block at all.
        quiet.fault = FakeDrive::Fault::IoctlErrno;
        quiet.faultErrno = EIO;
        quiet.faultCommand = ata::kCmdSmart;
        Page page;
        page.refresh(extended);
        page.refresh(quiet);
        QVERIFY(!page.covered());
        QCOMPARE(page.identifyValue(page.rowOfLabel("Word (23:26): Firmware revision")),
                 QStringLiteral("S8F01   "));
        QCOMPARE(page.menu->SMARTTable->rowCount(), MAX_PhisonS11Ex);
        QCOMPARE(page.smartCell(4, 3), QStringLiteral("35"));
    }

    void missingThresholdsReadAsZero() {
        FakeDriveBus bus;
        FakeDrive &drive = AddExtendedDrive(bus);
        // If the drive does not answer the threshold request, only the Threshold column falls to 0
        // and the attribute values still come through.
        drive.answersThresholds = false;
        Page page;
        page.refresh(drive);
        QCOMPARE(page.smartCell(4, 2), QStringLiteral("0"));
        QCOMPARE(page.smartCell(4, 3), QStringLiteral("35"));
    }

    // Shown, the overlay hides everything under it and only its notice is drawn.
    void overlayCoversThePage() {
        FakeDriveBus bus;
        FakeDrive &served = AddExtendedDrive(bus);
        FakeDrive &other = bus.addDrive(QStringLiteral("sdb"));
        other.model(QStringLiteral("OTHER SSD"));
        Page page;
        page.refresh(served);
        page.refresh(other);
        // grab renders the container without it being shown on screen.
        const QImage shot = page.container->grab().toImage();
        QLabel *notice = page.menu->NotSupportedOverlay->findChild<QLabel *>();
        bool noticeDrawn = false;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (!notice->geometry().contains(x, y)) {
                    QVERIFY2(c == Qt::white, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
                } else if (c.red() > 150 && c.green() < 80 && c.blue() < 80) {
                    noticeDrawn = true;
                }
            }
        }
        QVERIFY(noticeDrawn);
        // Nor can the keyboard reach the exports under it; a served drive gives them back.
        for (QPushButton *b : {page.menu->IdentifyExportButton, page.menu->SMARTExportButton})
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        page.refresh(served);
        QCOMPARE(page.menu->SMARTExportButton->focusPolicy(), Qt::StrongFocus);
        const QByteArray target = qgetenv("KW_SCREENSHOT_OVERLAY");
        // The screenshot is written only when the environment variable names a target file.
        if (!target.isEmpty()) QVERIFY(shot.save(QString::fromLocal8Bit(target), "PNG"));
    }

    // Renders the page; KW_SCREENSHOT names a PNG to write for a look by eye.
    void rendersExtendedDrive() {
        FakeDriveBus bus;
        FakeDrive &drive = AddExtendedDrive(bus);
        Page page;
        page.refresh(drive);
        const QPixmap shot = page.container->grab();
        // The grab has the container's own size, 760 by 445, since the overlay and tables lie
        // inside it.
        QCOMPARE(shot.size(), QSize(760, 445));
        const QByteArray target = qgetenv("KW_SCREENSHOT");
        if (!target.isEmpty()) QVERIFY(shot.save(QString::fromLocal8Bit(target), "PNG"));
    }
};

// QTEST_MAIN creates a full application object, which the widgets need.
QTEST_MAIN(TestSmartMenu)
#include "test_smartmenu.moc"
