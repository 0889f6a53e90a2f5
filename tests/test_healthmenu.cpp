// The health page over the fake drive: layout, figures, colours, bar, lifespan, overlay.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <memory>

#include "ata.h"
#include "fakedrive.h"
#include "healthmenu.h"
#include "layoutfonts.h"
#include "painterwidget.h"

namespace {

// The page inside a container of the real page's size, in a working directory of its own.
struct Page {
    // Sizes the container to 760 by 445, the same rectangle the overlay is later expected to
    // cover. The menu is created as the container's child and is also held by its own unique_ptr.
    Page() : container(new QWidget) {
        container->resize(760, 445);
        menu.reset(new HealthMenu(container.get()));
    }
    // The encoded bytes stay alive in a local for the whole call, because Refrash takes a writable
    // char pointer rather than a QString.
    void refresh(const QString &path) {
        QByteArray bytes = path.toLocal8Bit();
        menu->Refrash(bytes.data());
    }
    // Returns the first label in findChildren order whose text matches exactly, or nullptr when no
    // label matches.
    QLabel *label(const QString &text) const {
        for (QLabel *l : container->findChildren<QLabel *>())
            if (l->text() == text) return l;
        return nullptr;
    }
    // Reads the foreground colour from the Inactive group, which is the group in force while the
    // test window is not the active window.
    QColor colour(const QLabel *l) const {
        return l->palette().color(QPalette::Inactive, l->foregroundRole());
    }
    // Uses isHidden rather than isVisible, so the check also works while the container has never
    // been shown.
    bool covered() const { return !menu->NotSupportedOverlay->isHidden(); }
    QStringList figures() const {
        return {menu->PowerOnHoursLabel->text(), menu->PowerCycleLabel->text(),
                menu->EraseCountLabel->text(), menu->HealthLabel->text()};
    }
    QStringList lifespan() const {
        return {menu->LifeYearsLabel->text(), menu->LifeDaysLabel->text()};
    }

    // Declared before menu, so it is destroyed after it. The menu's destructor then detaches it
    // from the container first, and the container does not delete it a second time.
    std::unique_ptr<QWidget> container;
    std::unique_ptr<HealthMenu> menu;
};

// The style sheet is compared character for character, so the spacing and the closing braces must
// match what the page sets.
QString BarStyle(const QString &colour) {
    return "QProgressBar::chunk { background-color: " + colour +
           ";}QProgressBar { background-color: #dfdfdf;}";
}

int Right(const QWidget *w) {
    return w->x() + w->width();
}
int Bottom(const QWidget *w) {
    return w->y() + w->height();
}

}  // namespace

class TestHealthMenu : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    // Moves into a fresh temporary directory so that every INI or CSV a refresh reads or writes
    // lands there and nothing from an earlier run is picked up.
    void initTestCase() {
        UseLayoutFonts();
        QVERIFY(QDir::setCurrent(dir_.path()));
    }

    void layout() {
        Page page;
        const HealthMenu &m = *page.menu;
        // Takes the first label child as the icon, which relies on the page creating the icon
        // before any other label.
        QLabel *icon = page.container->findChildren<QLabel *>().first();
        QCOMPARE(icon->geometry(), QRect(63, 30, 28, 28));
        QLabel *heading = page.label("Health Status");
        QCOMPARE(heading->pos(), QPoint(98, 30));
        QCOMPARE(heading->font().family(), QStringLiteral("Arial Bold"));
        QCOMPARE(heading->font().pointSize(), 16);
        QCOMPARE(page.colour(heading), QColor("#03508D"));

        QCOMPARE(m.HealthBar->geometry(), QRect(63, 100, 370, 15));
        QCOMPARE(m.HealthBar->value(), 50);
        QCOMPARE(m.HealthBar->maximum(), 100);
        QVERIFY(!m.HealthBar->isTextVisible());
        QCOMPARE(m.HealthBar->styleSheet(), BarStyle("#03508D"));

        // Before any refresh, the figures hold sample texts such as 96.12 and 123456; the overlay
        // test expects these same samples to stay while the page is covered.
        QCOMPARE(m.HealthLabel->text(), QStringLiteral("96.12"));
        QCOMPARE(m.HealthLabel->x(), 348);
        QCOMPARE(Bottom(m.HealthLabel), 100);
        QCOMPARE(m.HealthLabel->font().pointSize(), 28);
        QLabel *percent = page.label("%");
        QCOMPARE(percent->x(), Right(m.HealthLabel) + 7);
        QCOMPARE(Bottom(percent), 100);
        QCOMPARE(page.colour(percent), QColor("#797979"));

        // Captions and figures: three rows of 32 pixels from the unit's top up.
        QLabel *rows[][2] = {{page.label("Power On Hours"), m.PowerOnHoursLabel},
                             {page.label("Power Cycle Count"), m.PowerCycleLabel},
                             {page.label("Erase Count"), m.EraseCountLabel}};
        for (int i = 0; i < 3; ++i) {
            // The first caption row starts 32 pixels above the top of the percent sign, so the
            // three rows end 64 pixels below it.
            const int y = percent->y() - 32 + 32 * i;
            QCOMPARE(rows[i][0]->geometry(), QRect(500, y, 135, 32));
            QCOMPARE(rows[i][1]->geometry(), QRect(635, y, 75, 32));
            QCOMPARE(rows[i][1]->text(), QStringLiteral("123456"));
            QCOMPARE(rows[i][1]->alignment(), Qt::AlignRight | Qt::AlignBottom);
        }

        QLabel *life = page.label("Lifespan Estimation");
        QCOMPARE(life->pos(), QPoint(63, 147));
        QCOMPARE(life->height(), 20);
        QCOMPARE(m.LifeYearsLabel->geometry().top(), 137);
        QCOMPARE(m.LifeYearsLabel->height(), 30);
        QCOMPARE(m.LifeYearsLabel->text(), QStringLiteral("1234"));
        QLabel *years = page.label("Year");
        QCOMPARE(years->x(), Right(m.LifeYearsLabel) + 8);
        QCOMPARE(Bottom(years), 167);
        QCOMPARE(m.LifeDaysLabel->x(), Right(years) + 18);
        QCOMPARE(Bottom(page.label("Days")), 167);

        QLabel *display = page.label("Health Monitor Display by");
        QCOMPARE(display->pos(), QPoint(63, 209));
        QCOMPARE(m.DisplayByCombo->geometry(), QRect(Right(display) + 15, 209, 100, 24));
        QCOMPARE(m.DisplayByCombo->currentText(), QStringLiteral("Day"));
        QCOMPARE(m.DisplayByCombo->count(), 3);
        QCOMPARE(m.RecordingBox->geometry(), QRect(Right(m.DisplayByCombo) + 15, 209, 288, 24));
        QVERIFY(!m.RecordingBox->isChecked());
        QCOMPARE(m.HealthExportButton->geometry(), QRect(686, 208, 24, 24));
        QVERIFY(m.HealthExportButton->isFlat());
        QCOMPARE(m.HistoryChart->geometry(), QRect(63, 256, 634, 236));
        QCOMPARE(m.HistoryChart->RecordingBox, m.RecordingBox);
        QCOMPARE(m.HistoryChart->DisplayByCombo, m.DisplayByCombo);

        QCOMPARE(m.NotSupportedOverlay->geometry(), QRect(0, 0, 760, 445));
        QVERIFY(!page.covered());
        // Being the container's last child puts the overlay on top of every other control when the
        // container paints.
        QCOMPARE(page.container->children().last(), m.NotSupportedOverlay);
        QLabel *notice = m.NotSupportedOverlay->findChild<QLabel *>();
        QCOMPARE(notice->text(), QStringLiteral("This function is only valid for Tandel disk."));
        // Centres the notice horizontally; a notice 300 pixels wide would sit at x 230.
        QCOMPARE(notice->pos(), QPoint((760 - notice->width()) / 2, 10));
        QVERIFY(m.BaselineDate.isNull());
        QVERIFY(m.BaselineErase.isEmpty() && m.HealthCsvPath.isEmpty());
    }

    // The health text is printed in full, and the bar takes the truncated integer, for example
    // 99.9667 gives 99. Each boundary value shares its colour with the band below it: 80 matches
    // 66.67 in the family rows, 60 matches 50, 40 matches 28.57, and 20 matches 0.
    void setVaule_data() {
        QTest::addColumn<double>("health");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<int>("bar");
        QTest::newRow("100") << 100.0 << "100"
                             << "#03508D" << 100;
        QTest::newRow("E 1, longer than the sample") << 100 - 1 / 3000.0 * 100 << "99.9667"
                                                     << "#03508D" << 99;
        QTest::newRow("exactly 80") << 80.0 << "80"
                                    << "#5FA1CE" << 80;
        QTest::newRow("exactly 60") << 60.0 << "60"
                                    << "#AAC6DF" << 60;
        QTest::newRow("exactly 40") << 40.0 << "40"
                                    << "#DAA2A4" << 40;
        QTest::newRow("exactly 20") << 20.0 << "20"
                                    << "#c12000" << 20;
        // 100 minus 3100/3000 times 100 is about -3.33. The page shows 0, colours it as the lowest
        // band and sets the bar to 0.
        QTest::newRow("below zero") << 100 - 3100 / 3000.0 * 100 << "0"
                                    << "#c12000" << 0;
        QTest::newRow("undefined") << std::nan("") << "N/A"
                                   << "#c12000" << 0;
    }
    void setVaule() {
        QFETCH(double, health);
        QFETCH(QString, text);
        QFETCH(QString, colour);
        QFETCH(int, bar);
        Page page;
        // Fills the lifespan first, so the underscores checked below show that SetVaule resets the
        // lifespan labels.
        page.menu->SetlifeDay(2);
        // 4294967295 is the largest 32-bit unsigned value, and the hours label must show it in
        // full.
        page.menu->SetVaule(4294967295ul, 7, 1000, health);
        QCOMPARE(page.figures(), QStringList({"4294967295", "7", "1000", text}));
        QCOMPARE(page.colour(page.menu->HealthLabel), QColor(colour));
        QCOMPARE(page.menu->HealthBar->styleSheet(), BarStyle(colour));
        QCOMPARE(page.menu->HealthBar->value(), bar);
        QCOMPARE(page.lifespan(), QStringList({"____", "___"}));

        // The whole figure shows, left of the unit, which keeps its place.
        QLabel *label = page.menu->HealthLabel;
        // The label may grow leftwards to fit a long figure such as 99.9667, but the % sign stays
        // 7 pixels to its right and the bottom stays at 100.
        QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(text));
        QVERIFY(label->x() <= 348);
        QCOMPARE(page.label("%")->x(), Right(label) + 7);
        QCOMPARE(Bottom(label), 100);
    }

    // The expected day count is 3000 divided by the increase: 2 gives 1500 days, shown as 4 years
    // and 40 days (4 times 365 is 1460). An increase of 3001 rounds down to 0 days. Zero or
    // negative increases return 3000 and show dashes, as does an increase of 1, whose 3000 days
    // lie past five years.
    void setlifeDay_data() {
        QTest::addColumn<qlonglong>("increase");
        QTest::addColumn<QString>("years");
        QTest::addColumn<QString>("days");
        QTest::addColumn<int>("result");
        QTest::newRow("0") << 0ll << "----"
                           << "---" << 3000;
        QTest::newRow("-5") << -5ll << "----"
                            << "---" << 3000;
        QTest::newRow("1: past five years") << 1ll << "----"
                                            << "---" << 3000;
        QTest::newRow("2") << 2ll << "4"
                           << "40" << 1500;
        QTest::newRow("3000") << 3000ll << "0"
                              << "1" << 1;
        QTest::newRow("3001") << 3001ll << "0"
                              << "0" << 0;
        QTest::newRow("beyond 32 bits") << 4294967296ll << "0"
                                        << "0" << 0;
    }
    void setlifeDay() {
        QFETCH(qlonglong, increase);
        QFETCH(QString, years);
        QFETCH(QString, days);
        QFETCH(int, result);
        Page page;
        QCOMPARE(page.menu->SetlifeDay(increase), result);
        QCOMPARE(page.lifespan(), QStringList({years, days}));
    }

    // Each raw column holds six hex bytes or is empty; an empty column leaves that attribute off
    // the drive. Power cycle count always reads 9, from attribute 12. The expected figures give
    // hours, cycles, erase count and health, in the order that figures() returns them.
    void refrashByFamily_data() {
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QByteArray>("attr9");  // raw bytes 0-5 of each attribute, "" = absent
        QTest::addColumn<QByteArray>("attr167");
        QTest::addColumn<QByteArray>("attr168");
        QTest::addColumn<QByteArray>("attr173");
        QTest::addColumn<QStringList>("figures");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<int>("bar");
        const QByteArray none;
        QTest::newRow("S8F: hours from two bytes")
            << "S8FM01.0" << QByteArray::fromHex("100001000000") << none << none
            << QByteArray::fromHex("0000e8030000") << QStringList{"16", "9", "1000", "66.6667"}
            << "#5FA1CE" << 66;
        QTest::newRow("SBF: 167 zero falls back to 173")
            << "SBFM61.3" << QByteArray::fromHex("100001000000")
            << QByteArray::fromHex("000000000000") << none << QByteArray::fromHex("0000dc050000")
            << QStringList{"65552", "9", "1500", "50"} << "#AAC6DF" << 50;
        // Health here is 5/7 times 100, which is 28.5714.
        QTest::newRow("other family: 5 over 7")
            << "Q0707A" << none << QByteArray::fromHex("050000000000")
            << QByteArray::fromHex("070000000000") << none << QStringList{"0", "9", "5", "28.5714"}
            << "#DAA2A4" << 28;
        // Without attribute 168 there is no divisor, so health is undefined. The page shows N/A
        // with the lowest colour and an empty bar.
        QTest::newRow("other family without 168: undefined")
            << "Q0707A" << none << QByteArray::fromHex("040000000000") << none << none
            << QStringList{"0", "9", "4", "N/A"} << "#c12000" << 0;
        QTest::newRow("Phison family past the rated count")
            << "S9FM02.1" << none << none << none << QByteArray::fromHex("1c0c00000000")
            << QStringList{"0", "9", "3100", "0"} << "#c12000" << 0;
    }
    // The data columns are fetched by value into locals, so the references kept in attrs stay
    // valid for the rest of the test.
    void refrashByFamily() {
        QFETCH(QString, firmware);
        QFETCH(QByteArray, attr9);
        QFETCH(QByteArray, attr167);
        QFETCH(QByteArray, attr168);
        QFETCH(QByteArray, attr173);
        QFETCH(QStringList, figures);
        QFETCH(QString, colour);
        QFETCH(int, bar);

        FakeDriveBus bus;
        FakeDrive &drive = bus.addDrive();
        drive.model("ZPL256").serial("S1").firmware(firmware).attribute(12, 100, 100, 9);
        const struct {
            unsigned char id;
            const QByteArray &raw;
        } attrs[] = {{9, attr9}, {167, attr167}, {168, attr168}, {173, attr173}};
        for (const auto &a : attrs)
            if (!a.raw.isEmpty()) drive.attributeBytes(a.id, 5, a.raw);

        Page page;
        page.refresh(drive.path());
        QVERIFY(!page.covered());
        QCOMPARE(page.figures(), figures);
        QCOMPARE(page.colour(page.menu->HealthLabel), QColor(colour));
        QCOMPARE(page.menu->HealthBar->value(), bar);
        QCOMPARE(page.lifespan(), QStringList({"____", "___"}));  // no baseline loaded
    }

    // Makes the SMART command fail with EIO, so every figure reads 0 while the page stays
    // uncovered.
    void servedDriveWithoutSmartData() {
        FakeDriveBus bus;
        FakeDrive &drive = bus.addDrive();
        drive.model("ZPK512").firmware("S9FM02.1").attribute(173, 100, 100, 1000);
        drive.fault = FakeDrive::Fault::IoctlErrno;
        drive.faultErrno = EIO;
        drive.faultCommand = ata::kCmdSmart;
        Page page;
        // A baseline of 0 against an erase count of 0 gives an increase of 0, which produces the
        // dashes checked below.
        page.menu->BaselineErase = "0";
        page.refresh(drive.path());
        QVERIFY(!page.covered());
        QCOMPARE(page.figures(), QStringList({"0", "0", "0", "0"}));
        QCOMPARE(page.colour(page.menu->HealthLabel), QColor("#c12000"));
        QCOMPARE(page.menu->HealthBar->value(), 0);
        QCOMPARE(page.lifespan(), QStringList({"----", "---"}));  // increase 0
    }

    // Other drives get the overlay, and the controls under it take no input.
    void overlayBlocksControls() {
        FakeDriveBus bus;
        FakeDrive &other = bus.addDrive("sda");
        other.model("SSD ZPK512").firmware("S9FM02.1");
        FakeDrive &served = bus.addDrive("sdb");
        served.model("ZPN1").firmware("S9FM02.1");

        // The container is shown and exposed so that the key and mouse clicks go through real
        // input handling.
        Page page;
        page.container->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.container.get()));
        // A drive outside the served models and an empty path are both covered. Neither a key
        // press nor a click may toggle the box, and each control must refuse focus.
        for (const QString &path : {other.path(), QString()}) {
            page.refresh(path);
            QVERIFY(page.covered());
            QCOMPARE(page.figures(), QStringList({"123456", "123456", "123456", "96.12"}));
            QCheckBox *box = page.menu->RecordingBox;
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Space);
            QTest::mouseClick(box, Qt::LeftButton);
            QVERIFY(!box->isChecked());
            for (QWidget *w :
                 {static_cast<QWidget *>(box), static_cast<QWidget *>(page.menu->DisplayByCombo),
                  static_cast<QWidget *>(page.menu->HealthExportButton)})
                QCOMPARE(w->focusPolicy(), Qt::NoFocus);
        }

        // Refreshing with a served drive lifts the overlay and gives focus back to the controls,
        // so the same key press now checks the box.
        page.refresh(served.path());
        QVERIFY(!page.covered());
        QCOMPARE(page.menu->HealthLabel->text(), QStringLiteral("100"));
        QTest::keyClick(page.menu->RecordingBox, Qt::Key_Space);
        QVERIFY(page.menu->RecordingBox->isChecked());
        QVERIFY(page.menu->HealthExportButton->focusPolicy() != Qt::NoFocus);
    }

    // The drive's erase count is 1500. A baseline of 1490 gives an increase of 10, so 300 days.
    // Text that is not a number counts as 0, giving an increase of 1500, so 2 days. A baseline
    // above 1500 gives a negative increase and shows dashes. An empty baseline leaves underscores.
    void lifespanFromTheLoadedBaseline_data() {
        QTest::addColumn<QString>("baseline");
        QTest::addColumn<QStringList>("lifespan");
        QTest::newRow("increase 10") << "1490" << QStringList{"0", "300"};
        QTest::newRow("not a number counts as 0") << "abc" << QStringList{"0", "2"};
        QTest::newRow("baseline above E") << "1600" << QStringList{"----", "---"};
        QTest::newRow("no baseline") << "" << QStringList{"____", "___"};
    }
    void lifespanFromTheLoadedBaseline() {
        QFETCH(QString, baseline);
        QFETCH(QStringList, lifespan);
        FakeDriveBus bus;
        FakeDrive &drive = bus.addDrive();
        drive.model("ZPK512").firmware("S9FM02.1").attribute(173, 100, 100, 1500);
        Page page;
        page.menu->BaselineErase = baseline;
        page.refresh(drive.path());
        QCOMPARE(page.lifespan(), lifespan);
    }

    // A refresh measures from the baseline it started with; its own INI read serves the next.
    void baselineServesTheRefreshAfterItsRead() {
        // The INI name pads the model to 40 characters and the serial to 20, joined by
        // underscores, in the working directory.
        FakeDriveBus bus;
        FakeDrive &drive = bus.addDrive();
        drive.model("ZPK512").serial("B7").firmware("S9FM02.1").attribute(173, 100, 100, 1500);
        QFile ini("./" + QString("ZPK512").leftJustified(40) + "_" +
                  QString("B7").leftJustified(20) + "_Health.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("1\nToday= 2024,03,05\nErase= 1498");
        ini.close();

        Page page;
        // The first refresh begins with an empty baseline and shows underscores; only during this
        // refresh is the INI read, loading 1498 and the recording switch.
        page.refresh(drive.path());
        QCOMPARE(page.lifespan(), QStringList({"____", "___"}));
        QCOMPARE(page.menu->BaselineErase, QStringLiteral("1498"));
        QVERIFY(page.menu->RecordingBox->isChecked());
        // Now the baseline of 1498 against 1500 gives an increase of 2, so 1500 days, shown as 4
        // years and 40 days.
        page.refresh(drive.path());
        QCOMPARE(page.lifespan(), QStringList({"4", "40"}));
        QVERIFY(ini.remove());
    }
};

// Creates the application, then runs initTestCase before the other slots, so every test runs
// inside the temporary directory.
QTEST_MAIN(TestHealthMenu)
#include "test_healthmenu.moc"
