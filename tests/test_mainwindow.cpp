// The main window as the program builds it: start-up, page switches, drive choice and
// re-listing, the hand-over to the recorder, the erase refusals, shutdown and the
// window's connections.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <iterator>

#include "boxwatcher.h"
#include "custombutton.h"
#include "diskinfomenu.h"
#include "drivefiles.h"
#include "fakedrive.h"
#include "healthmenu.h"
#include "layoutfonts.h"
#include "smartmenu.h"
#include "sysdetailsmenu.h"
#include "testwindow.h"
#include "toolsmenu.h"
#include "windowdrives.h"

namespace {

const char kImages[] = ":/image/image/";

// Reaches the protected receiver count of a sender's signal, as QObject offers it to
// its own subclasses.
struct ReceiverCount : QObject {
    static int Of(const QObject *sender, const char *signal) {
        int (QObject::*receivers)(const char *) const = &ReceiverCount::receivers;
        return (sender->*receivers)(signal);
    }
};

}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

    WindowTestDir work_;

    static MainWindow &Window(TestWindow &app) { return app.window(); }
    static HealthRecoder &Recorder(TestWindow &app) {
        return MainWindowTestAccess::Recorder(app.window());
    }

    // The six containers in the order the window made them.
    static QList<QWidget *> Containers(MainWindow &window) {
        QList<QWidget *> found;
        for (QWidget *w : window.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (w->geometry() == QRect(20, 115, 760, 445)) found << w;
        return found;
    }
    static QWidget *Shown(MainWindow &window) {
        QWidget *shown = nullptr;
        for (QWidget *c : Containers(window)) {
            if (c->isHidden()) continue;
            if (shown) return nullptr;  // more than one
            shown = c;
        }
        return shown;
    }
    // The five navigation buttons, each with the image it rests on now.
    static QStringList NavigationImages(MainWindow &window) {
        QStringList images;
        for (const char *name : {"nav_Disk-Info", "nav_Health-Status", "nav_SMART", "nav_tool",
                                 "nav_System-Details"}) {
            for (CustomButton *b : window.findChildren<CustomButton *>())
                if (b->HoverIconPath == kImages + QString(name) + "_push.png")
                    images << b->NormalIconPath.mid(int(qstrlen(kImages)));
        }
        return images;
    }

    // The six buttons with the container each shows and its navigation image (none for
    // home), in the order of the containers.
    struct NavigationPage {
        const char *name;
        const char *hoverImage;
        const char *image;  // nullptr: home, which lights no navigation button
    };
    static constexpr NavigationPage kNavigation[] = {
        {"home", "icon_home_push.png", nullptr},
        {"disk information", "nav_Disk-Info_push.png", "nav_Disk-Info"},
        {"health", "nav_Health-Status_push.png", "nav_Health-Status"},
        {"S.M.A.R.T.", "nav_SMART_push.png", "nav_SMART"},
        {"tools", "nav_tool_push.png", "nav_tool"},
        {"system details", "nav_System-Details_push.png", "nav_System-Details"},
    };
    static CustomButton *ButtonOf(MainWindow &window, const NavigationPage &page) {
        for (CustomButton *b : window.findChildren<CustomButton *>())
            if (b->HoverIconPath == kImages + QString(page.hoverImage)) return b;
        return nullptr;
    }
    static QImage Argb(const QImage &image) { return image.convertToFormat(QImage::Format_ARGB32); }
    // What differs from page i on show with its button lit; empty when nothing does.
    static QString OnPage(MainWindow &window, int page) {
        QStringList differs;
        const QList<QWidget *> containers = Containers(window);
        if (containers.size() != int(std::size(kNavigation))) return "not six containers";
        for (int c = 0; c < containers.size(); ++c)
            if (containers.at(c)->isVisible() != (c == page))
                differs << QString("%1 page %2").arg(kNavigation[c].name,
                                                     c == page ? "hidden" : "shown");
        for (int n = 1; n < int(std::size(kNavigation)); ++n) {
            CustomButton *b = ButtonOf(window, kNavigation[n]);
            if (!b) return QString("no %1 button").arg(kNavigation[n].name);
            const QString want =
                kImages + QString(kNavigation[n].image) + (n == page ? "_push.png" : ".png");
            if (b->NormalIconPath != want)
                differs << QString("%1 button rests on %2").arg(kNavigation[n].name,
                                                                 b->NormalIconPath);
            if (Argb(b->icon().pixmap(b->iconSize()).toImage()) != Argb(QImage(want)))
                differs << QString("%1 button does not show %2").arg(kNavigation[n].name, want);
        }
        return differs.join("; ");
    }

private slots:
    void initTestCase() { UseLayoutFonts(); }

    void init() { QVERIFY(work_.enter()); }
    void cleanup() { work_.leave(); }

    void startUpWithTwoDrives() {
        TwoDrives drives;
        FakeDrive &first = drives.first, &second = drives.second;

        TestWindow app;
        QVERIFY(app.startBoxes().isEmpty());
        QCOMPARE(gDiskInfoMenu->DevicePathList, (QStringList{first.path(), second.path()}));
        QCOMPARE(gDiskInfoMenu->DeviceCombo->currentIndex(), 0);
        QCOMPARE(gDiskInfoMenu->CurrentDevicePath, first.path());
        QCOMPARE(gHealthMenu->HealthCsvPath, GetHealthFileNames(&first.identify).history);
        QCOMPARE(gHealthMenu->BaselineErase, QString("990"));
        QCOMPARE(gHealthMenu->EraseCountLabel->text(), QString("1000"));
        QCOMPARE(gTools->ToolsIniPath, GetToolsIniPath(&first.identify));
        QCOMPARE(gTools->AboveEdit->text(), QString("70"));

        // The window starts on its home page; the S.M.A.R.T. page waits for its button.
        QCOMPARE(Shown(Window(app)), Containers(Window(app)).first());
        QCOMPARE(gSMARTMenu->SMARTTable->rowCount(), 0);

        // The recorder started with what the pages show.
        const RecorderSettings s = Recorder(app).Settings();
        QVERIFY(Recorder(app).isRunning());
        QCOMPARE(s.DevicePath, first.path());
        QCOMPARE(s.HealthCsvPath, gHealthMenu->HealthCsvPath);
        QCOMPARE(s.BaselineErase, QString("990"));
        QCOMPARE(s.AboveText, QString("70"));
    }

    void startUpWithoutDrive() {
        FakeDriveBus bus;
        TestWindow app;
        // The box came while the window was being built, before anyone could show it.
        QCOMPARE(app.startBoxes(), QStringList{"Tandel Kestrelwat | No device found"});
        QVERIFY(!Window(app).isVisible());
        QVERIFY(gDiskInfoMenu->DevicePathList.isEmpty());
        QVERIFY(!gHealthMenu->NotSupportedOverlay->isHidden());
        QVERIFY(!gTools->NotSupportedOverlay->isHidden());
        QVERIFY(gTools->ToolsIniPath.isEmpty());
        QCOMPARE(Recorder(app).Settings().DevicePath, QString());
        QVERIFY(Recorder(app).isRunning());
        // Nothing was written by the start-up.
        QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void pageSwitches_data() {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<int>("container");    // index in creation order
        QTest::addColumn<int>("highlighted");  // navigation button, -1 none
        QTest::newRow("home") << "SelectHome" << 0 << -1;
        QTest::newRow("disk information") << "SelectDiskInfo" << 1 << 0;
        QTest::newRow("health") << "SelectHealth" << 2 << 1;
        QTest::newRow("S.M.A.R.T.") << "SelectSMART" << 3 << 2;
        QTest::newRow("tools") << "SelectTools" << 4 << 3;
        QTest::newRow("system details") << "SelectSysDetails" << 5 << 4;
    }
    void pageSwitches() {
        QFETCH(QString, slot);
        QFETCH(int, container);
        QFETCH(int, highlighted);
        TwoDrives drives(false);
        FakeDrive &first = drives.first, &second = drives.second;
        TestWindow app;
        MainWindow &window = Window(app);
        QVERIFY(QMetaObject::invokeMethod(&window, "SelectSMART"));  // some other page first

        // The combo box names the second drive; nothing has taken it yet.
        {
            const QSignalBlocker blocker(gDiskInfoMenu->DeviceCombo);
            gDiskInfoMenu->DeviceCombo->setCurrentIndex(1);
        }
        app.slot(slot.toLatin1().constData());

        QCOMPARE(Shown(window), Containers(window).at(container));
        const QStringList resting = {"nav_Disk-Info.png", "nav_Health-Status.png", "nav_SMART.png",
                                     "nav_tool.png", "nav_System-Details.png"};
        QStringList expected = resting;
        if (highlighted >= 0) expected[highlighted].replace(".png", "_push.png");
        QCOMPARE(NavigationImages(window), expected);

        // The drive pages take the drive in the combo box; home and system details do not.
        const bool takesDrive = container >= 1 && container <= 4;
        QCOMPARE(gDiskInfoMenu->CurrentDevicePath, takesDrive ? second.path() : first.path());
        if (slot == "SelectHealth") QCOMPARE(gHealthMenu->EraseCountLabel->text(), QString("20"));
        if (slot == "SelectSMART") QVERIFY(gSMARTMenu->SMARTTable->rowCount() > 0);
        if (slot == "SelectTools")
            QCOMPARE(gTools->ToolsIniPath, GetToolsIniPath(&second.identify));
        if (slot == "SelectDiskInfo")
            QVERIFY(gDiskInfoMenu->ModelLabel->text().startsWith("ZPL256 Second"));
    }

    // A real click on each of the six buttons: exactly its page on show, its own image
    // lit, every other navigation button at rest. The other buttons are clicked first,
    // system details last, so each lit button must go back to rest and system details
    // must be left for every page.
    void navigationButtons_data() {
        QTest::addColumn<int>("button");
        for (int i = 0; i < int(std::size(kNavigation)); ++i)
            QTest::newRow(kNavigation[i].name) << i;
    }
    void navigationButtons() {
        QFETCH(int, button);
        TwoDrives drives(false);
        TestWindow app;
        MainWindow &window = Window(app);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QList<int> order;
        for (int i = 0; i < int(std::size(kNavigation)); ++i)
            if (i != button) order << i;
        order << button;
        QStringList pressed;
        for (int i : order) {
            CustomButton *b = ButtonOf(window, kNavigation[i]);
            QVERIFY2(b, kNavigation[i].name);
            QTest::mouseClick(b, Qt::LeftButton);
            pressed << kNavigation[i].name;
            const QString differs = OnPage(window, i);
            QVERIFY2(differs.isEmpty(), qPrintable(pressed.join(", ") + ": " + differs));
        }
    }

    void chooseTheSecondDrive() {
        TwoDrives drives;
        FakeDrive &second = drives.second;
        TestWindow app;
        app.slot("SelectTools");

        gDiskInfoMenu->DeviceCombo->setCurrentIndex(1);
        QCOMPARE(gDiskInfoMenu->CurrentDevicePath, second.path());
        QVERIFY(gDiskInfoMenu->ModelLabel->text().startsWith("ZPL256 Second"));
        QCOMPARE(gHealthMenu->HealthCsvPath, GetHealthFileNames(&second.identify).history);
        QCOMPARE(gHealthMenu->BaselineErase, QString("15"));
        QCOMPARE(gTools->AboveEdit->text(), QString("40"));
        QCOMPARE(Shown(Window(app)), Containers(Window(app)).at(4));  // still the tools page
        // The health figures follow when their page opens.
        QCOMPARE(gHealthMenu->EraseCountLabel->text(), QString("1000"));
        app.slot("SelectHealth");
        QCOMPARE(gHealthMenu->EraseCountLabel->text(), QString("20"));

        const RecorderSettings s = Recorder(app).Settings();
        QCOMPARE(s.DevicePath, second.path());
        QCOMPARE(s.HealthCsvPath, GetHealthFileNames(&second.identify).history);
        QCOMPARE(s.BaselineErase, QString("15"));
        QCOMPARE(s.AboveText, QString("40"));
    }

    // The drives go ("No device found") and come back: one press of the disk button
    // shows the identity of the drive that the listing selected, not the placeholders.
    void drivesComeBack_data() {
        QTest::addColumn<bool>("atStartUp");  // gone already when the window starts
        QTest::newRow("gone after start-up") << false;
        QTest::newRow("none at start-up") << true;
    }
    void drivesComeBack() {
        QFETCH(bool, atStartUp);
        TwoDrives drives;
        FakeDriveBus &bus = drives.bus;
        FakeDrive &first = drives.first;
        first.identifyWord(76, 0x010E).identifyWord(80, 0x07F0).identifyWord(169, 0x0001);
        const QStringList listing = bus.listing();
        if (atStartUp) bus.setListing({});
        BoxWatcher boxes;
        TestWindow app;
        if (!atStartUp) {
            gDiskInfoMenu->DeviceCombo->setCurrentIndex(1);  // the second was shown last
            app.slot("SelectDiskInfo");
            QVERIFY(gDiskInfoMenu->ModelLabel->text().startsWith("ZPL256 Second"));
            bus.setListing({});
            app.slot("SelectDiskInfo");
        }
        QCOMPARE(boxes.titledTexts(), QStringList{"Tandel Kestrelwat | No device found"});
        QVERIFY(gDiskInfoMenu->ModelLabel->text().isEmpty());

        bus.setListing(listing);
        app.slot("SelectDiskInfo");
        QCOMPARE(boxes.seen().size(), 1);
        const DiskInfoMenu &page = *gDiskInfoMenu;
        QCOMPARE(page.CurrentDevicePath, first.path());
        QCOMPARE(page.DeviceCombo->currentIndex(), 0);
        QCOMPARE(page.ModelLabel->text(), QString("ZPK512 First").leftJustified(40));
        QCOMPARE(page.SerialLabel->text(), QString("AA01").leftJustified(20));
        QCOMPARE(page.FirmwareLabel->text(), QString("S9FM02.1"));
        QCOMPARE(page.TotalLBALabel->text(), QString("131072"));
        QCOMPARE(page.TransferModeLabel->text(), QString("SATA Gen3 (6.0 Gb/s)"));
        QCOMPARE(page.InterfaceLabel->text(), QString("Serial ATA"));
        QCOMPARE(page.StandardLabel->text(), QString("ACS-3"));
        QCOMPARE(page.FeatureLabels[0]->text(), QString("Native Command Queuing (NCQ)"));
        QCOMPARE(page.FeatureLabels[1]->text(), QString("TRIM"));
        QCOMPARE(page.FeatureLabels[2]->text(), QString());
        QCOMPARE(page.TempCelsiusLabel->text(), QString("35"));
        QCOMPARE(page.TempFahrenheitLabel->text(), QString("95"));
        // The drive's files and the recorder follow it.
        QCOMPARE(gTools->AboveEdit->text(), QString("70"));
        QCOMPARE(Recorder(app).Settings().DevicePath, first.path());
        const QByteArray shot = qgetenv("KW_SCREENSHOT_DRIVES_BACK");
        if (!shot.isEmpty()) QVERIFY(Window(app).grab().save(QString::fromLocal8Bit(shot)));
    }

    void indexesOutsideTheListChangeNothing() {
        FakeDriveBus bus;
        AddServed(bus, "sda", "ZPK512 First", "AA01", 1000);
        TestWindow app;
        bus.clearCalls();
        app.slot("DeviceChang", Q_ARG(int, -1));
        app.slot("DeviceChang", Q_ARG(int, 1));
        QVERIFY(bus.calls().empty());
    }

    void relisting() {
        TwoDrives drives;
        FakeDriveBus &bus = drives.bus;
        FakeDrive &second = drives.second;
        TestWindow app;

        // The current drive is kept when it is still listed.
        gDiskInfoMenu->DeviceCombo->setCurrentIndex(1);
        app.slot("SelectDiskInfo");
        QCOMPARE(gDiskInfoMenu->DeviceCombo->currentIndex(), 1);
        QCOMPARE(gDiskInfoMenu->CurrentDevicePath, second.path());

        // The first drive goes while it is current: index 0 stays but names another
        // drive, and its files come with it.
        gDiskInfoMenu->DeviceCombo->setCurrentIndex(0);
        QCOMPARE(gTools->AboveEdit->text(), QString("70"));
        bus.setListing({second.path()});
        app.slot("SelectDiskInfo");
        QCOMPARE(gDiskInfoMenu->DevicePathList, QStringList{second.path()});
        QCOMPARE(gDiskInfoMenu->CurrentDevicePath, second.path());
        QCOMPARE(gHealthMenu->HealthCsvPath, GetHealthFileNames(&second.identify).history);
        QCOMPARE(gHealthMenu->BaselineErase, QString("15"));
        QCOMPARE(gTools->AboveEdit->text(), QString("40"));
        const RecorderSettings s = Recorder(app).Settings();
        QCOMPARE(s.DevicePath, second.path());
        QCOMPARE(s.HealthCsvPath, gHealthMenu->HealthCsvPath);
        QCOMPARE(s.BaselineErase, QString("15"));

        // Alone and listed again: its files are not read anew, so a limit typed and not
        // saved stays.
        gTools->AboveEdit->setText("typed");
        app.slot("SelectDiskInfo");
        QCOMPARE(gTools->AboveEdit->text(), QString("typed"));
    }

    void noHandOverHalfWay() {
        TwoDrives drives;
        FakeDrive &first = drives.first, &second = drives.second;
        TestWindow app;

        // Whatever fires inside the drive change sees the recorder still on the old
        // drive, whole: path, files and limits together.
        QList<RecorderSettings> seen;
        auto look = [&] { seen << Recorder(app).Settings(); };
        connect(gDiskInfoMenu->PartitionCombo, QOverload<int>::of(&QComboBox::currentIndexChanged),
                this, look);
        connect(gTools->AboveEdit, &QLineEdit::textChanged, this, look);
        connect(gHealthMenu->RecordingBox, &QCheckBox::toggled, this, look);
        WriteFile(GetHealthFileNames(&second.identify).ini, "1\nToday= 2024,03,05\nErase= 15");

        gDiskInfoMenu->DeviceCombo->setCurrentIndex(1);
        QVERIFY(!seen.isEmpty());
        for (const RecorderSettings &s : seen) {
            QCOMPARE(s.DevicePath, first.path());
            QCOMPARE(s.BaselineErase, QString("990"));
            QCOMPARE(s.AboveText, QString("70"));
            QVERIFY(!s.RecordingOn);
        }
        const RecorderSettings after = Recorder(app).Settings();
        QCOMPARE(after.DevicePath, second.path());
        QCOMPARE(after.BaselineErase, QString("15"));
        QCOMPARE(after.AboveText, QString("40"));
        QVERIFY(after.RecordingOn);
    }

    void switchesWaitForTheEraseDisplay() {
        TwoDrives drives(false);
        FakeDrive &first = drives.first;
        TestWindow app;
        MainWindow &window = Window(app);
        app.slot("SelectTools");
        const QStringList images = NavigationImages(window);

        Recorder(app).EraseProgressActive = true;
        for (const char *slot : {"SelectHome", "SelectDiskInfo", "SelectHealth", "SelectSMART",
                                 "SelectSysDetails"}) {
            app.slot(slot);
            QCOMPARE(Shown(window), Containers(window).at(4));
            QCOMPARE(NavigationImages(window), images);
        }
        // No drive change in mid-erase either: the choice goes back.
        gDiskInfoMenu->DeviceCombo->setCurrentIndex(1);
        QCOMPARE(gDiskInfoMenu->DeviceCombo->currentIndex(), 0);
        QCOMPARE(gDiskInfoMenu->CurrentDevicePath, first.path());
        QCOMPARE(Recorder(app).Settings().DevicePath, first.path());

        Recorder(app).EraseProgressActive = false;
        app.slot("SelectSMART");
        QCOMPARE(Shown(window), Containers(window).at(3));
    }

    void limitsReachTheRecorderWithoutSave() {
        FakeDriveBus bus;
        AddServed(bus, "sda", "ZPK512 First", "AA01", 1000);
        TestWindow app;
        app.slot("ToolsEdit");
        gTools->AboveEdit->setText("55");
        gTools->LifeYearEdit->setText("2");
        gTools->EnableAlertBox->setChecked(true);
        gTools->RefreshUnitCombo->setCurrentIndex(2);
        app.slot("ToolsFahSelect");
        gHealthMenu->RecordingBox->setChecked(true);
        const RecorderSettings s = Recorder(app).Settings();
        QCOMPARE(s.AboveText, QString("55"));
        QCOMPARE(s.LifeYearText, QString("2"));
        QVERIFY(s.AlertsOn);
        QCOMPARE(s.RefreshUnitText, QString("Year"));
        QVERIFY(!s.CelsiusUnit);
        QVERIFY(s.RecordingOn);
        QVERIFY(!QFile::exists(gTools->ToolsIniPath));  // nothing was saved
    }

    void closingDuringASample() {
        HealthRecoder::SetDefaultTick(std::chrono::milliseconds(5));
        FakeDriveBus bus;
        FakeDrive &drive = AddServed(bus, "sda", "ZPK512 First", "AA01", 1000);
        auto app = std::make_unique<TestWindow>();
        drive.answerDelayMs = 300;
        gHealthMenu->RecordingBox->setChecked(true);  // the recorder samples now
        QTRY_VERIFY_WITH_TIMEOUT(bus.commandsInFlight() > 0, 5000);

        // The window waits for the sample, then goes; no queued result reaches it later.
        HealthRecoder &recorder = Recorder(*app);
        QVERIFY(Window(*app).close());
        QVERIFY(recorder.isFinished());
        app.reset();
        QCoreApplication::processEvents();
        QCOMPARE(bus.commandsInFlight(), 0);
        QVERIFY(!gHealthMenu && !gTools && !gDiskInfoMenu && !gSMARTMenu && !gSysDetails);
    }

    // The recorder's results as the window shows them, with a short tick.
    void rolloverOnceADayAndAlerts() {
        HealthRecoder::SetDefaultTick(std::chrono::milliseconds(5));
        FakeDriveBus bus;
        FakeDrive &drive = AddServed(bus, "sda", "ZPK512 First", "AA01", 1000);
        const QString ini = GetHealthFileNames(&drive.identify).ini;
        const QString yesterday = QLocale::c().toString(QDate::currentDate().addDays(-1), "yyyy,MM,dd");
        WriteFile(ini, "1\nToday= " + yesterday.toLatin1() + "\nErase= 900");
        WriteFile(GetToolsIniPath(&drive.identify), "1\nAboveValue= 10\n");
        BoxWatcher boxes;
        TestWindow app;
        QVERIFY(gHealthMenu->RecordingBox->isChecked());

        // First sample: a row, the baseline rolled over to today, the alert shown.
        QTRY_VERIFY_WITH_TIMEOUT(!boxes.seen().isEmpty(), 5000);
        QTRY_COMPARE(gHealthMenu->BaselineDate, QDate::currentDate());
        QCOMPARE(gHealthMenu->BaselineErase, QString("1000"));
        QCOMPARE(Recorder(app).Settings().BaselineDate, QDate::currentDate());
        const SeenBox alert = boxes.seen().first();
        QCOMPARE(alert.title, QString("Alert"));
        QCOMPARE(alert.text, QString("Dut's Temperature is above 10(Current is 35)\n"));
        QVERIFY(alert.widened && alert.modal && !alert.hasParent);

        // The next samples do not move the baseline again, whatever the count does now.
        drive.attribute(173, 100, 100, 1010);
        QTRY_VERIFY_WITH_TIMEOUT(boxes.seen().size() >= 3, 5000);  // two more samples
        QFile file(ini);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().endsWith("Erase= 1000"));
        QCOMPARE(gHealthMenu->BaselineErase, QString("1000"));
        // And the lifespan follows the increase: 10 since the baseline.
        QTRY_COMPARE(gHealthMenu->LifeYearsLabel->text(), QString("0"));
        QCOMPARE(gHealthMenu->LifeDaysLabel->text(), QString("300"));
    }

    void eraseProgressReachesThePage() {
        HealthRecoder::SetDefaultTick(std::chrono::milliseconds(5));
        FakeDriveBus bus;
        AddServed(bus, "sda", "ZPK512 First", "AA01", 1000);
        TestWindow app;
        Recorder(app).EraseProgressActive = true;
        QTRY_VERIFY_WITH_TIMEOUT(!Recorder(app).EraseProgressActive, 5000);
        QTRY_COMPARE(gTools->ErasePercentLabel->text(), QString("100"));
        QCOMPARE(gTools->EraseProgressBar->value(), 100);
    }

    void exitStopsTheRecorder() {
        FakeDriveBus bus;
        AddServed(bus, "sda", "ZPK512 First", "AA01", 1000);
        TestWindow app;
        QVERIFY(Recorder(app).isRunning());
        app.slot("BTNExit");
        QVERIFY(Recorder(app).isFinished());
        QVERIFY(!Window(app).isVisible());
    }

    // The nine buttons of the shell and the thirteen page widgets, one connection each.
    void twentyTwoConnections() {
        FakeDriveBus bus;
        AddServed(bus, "sda", "ZPK512 First", "AA01", 1000);
        TestWindow app;
        MainWindow &window = Window(app);
        int total = 0;
        const auto buttons = window.findChildren<CustomButton *>();
        QCOMPARE(buttons.size(), 9);
        for (CustomButton *b : buttons) total += ReceiverCount::Of(b, SIGNAL(released()));
        const struct {
            QObject *sender;
            const char *signal;
        } pages[] = {
            {gDiskInfoMenu->PartitionCombo, SIGNAL(currentIndexChanged(int))},
            {gDiskInfoMenu->DeviceCombo, SIGNAL(currentIndexChanged(int))},
            {gTools->EditButton, SIGNAL(released())},
            {gTools->SaveButton, SIGNAL(released())},
            {gTools->FahrenheitButton, SIGNAL(released())},
            {gTools->CelsiusButton, SIGNAL(released())},
            {gTools->EraseStartButton, SIGNAL(released())},
            {gTools->TestMailButton, SIGNAL(released())},
            {gSMARTMenu->IdentifyExportButton, SIGNAL(released())},
            {gSMARTMenu->SMARTExportButton, SIGNAL(released())},
            {gHealthMenu->HealthExportButton, SIGNAL(released())},
            {gHealthMenu->RecordingBox, SIGNAL(clicked(bool))},
            {gHealthMenu->DisplayByCombo, SIGNAL(currentIndexChanged(int))},
        };
        for (const auto &p : pages) {
            QCOMPARE(ReceiverCount::Of(p.sender, p.signal), 1);
            ++total;
        }
        QCOMPARE(total, 22);
        int slotCount = 0;
        const QMetaObject *meta = window.metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
            if (meta->method(i).methodType() == QMetaMethod::Slot) ++slotCount;
        QCOMPARE(slotCount, 22);
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
