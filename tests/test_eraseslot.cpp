// The secure erase button of the main window over stand-in hdparm and time: the
// frozen check on real hdparm reports, the question, the refusals and the drive named.
#include <QComboBox>
#include <QtTest>
#include <memory>

#include "diskinfomenu.h"
#include "erase/erasebench.h"
#include "fakedrive.h"
#include "mainwindow.h"
#include "testwindow.h"
#include "toolsmenu.h"

// Reaches the window's recorder flag and erase sequence.

namespace {

const QString kQuestion =
    "Running the Secure Erase Command will permanently delete all the data\n"
    "on your drive. Make sure anything you want to keep is backed up\n"
    "before you proceed. Continue?";

}  // namespace

class EraseSlotTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<EraseStandins> standins;
    std::unique_ptr<BoxWatcher> boxes;
    std::unique_ptr<FakeDriveBus> bus;
    std::unique_ptr<TestWindow> app;
    MainWindow *window = nullptr;
    std::unique_ptr<QWidget> container;
    std::unique_ptr<DiskInfoMenu> disks;
    std::unique_ptr<QWidget> toolsContainer;
    std::unique_ptr<ToolsMenu> tools;

    void Press() { QVERIFY(QMetaObject::invokeMethod(window, "ToolsEraseStart")); }

    bool Erasing() { return MainWindowTestAccess::Erase(*window).Exists(); }
    std::atomic<bool> &Display() { return MainWindowTestAccess::Recorder(*window).EraseProgressActive; }

    // Yes to the question on a drive that is not frozen; the sequence is then running.
    void StartErase() {
        standins->report("notfrozen");
        boxes->answer(QMessageBox::Yes);
        Press();
        QVERIFY(Erasing());
    }

private slots:
    void init() {
        standins = std::make_unique<EraseStandins>();
        bus = std::make_unique<FakeDriveBus>();
        app = std::make_unique<TestWindow>();
        window = &app->window();
        boxes = std::make_unique<BoxWatcher>();
        container = std::make_unique<QWidget>();
        container->resize(760, 445);
        disks = std::make_unique<DiskInfoMenu>(container.get());
        disks->DevicePathList = QStringList{"/dev/sdb", "/dev/sdc"};
        disks->DeviceCombo->addItems({"ZPK first", "ZPK second"});
        disks->DeviceCombo->setCurrentIndex(1);
        gDiskInfoMenu = disks.get();
        toolsContainer = std::make_unique<QWidget>();
        toolsContainer->resize(760, 445);
        tools = std::make_unique<ToolsMenu>(toolsContainer.get());
        gTools = tools.get();
    }

    void cleanup() {
        app.reset();
        window = nullptr;  // ends a sequence still under way
        gDiskInfoMenu = nullptr;
        gTools = nullptr;
        tools.reset();
        toolsContainer.reset();
        disks.reset();
        container.reset();
        boxes.reset();
        bus.reset();
        standins.reset();
    }

    void frozenCheck_data() {
        QTest::addColumn<QString>("fixture");  // empty: hdparm prints nothing
        QTest::addColumn<int>("checkStatus");
        QTest::addColumn<bool>("asks");
        QTest::newRow("not frozen") << "notfrozen" << 0 << true;
        QTest::newRow("frozen") << "frozen" << 0 << false;
        QTest::newRow("no security feature set") << "unsupported" << 0 << false;
        QTest::newRow("hdparm fails, no report") << "" << 2 << false;
    }
    void frozenCheck() {
        QFETCH(QString, fixture);
        QFETCH(int, checkStatus);
        QFETCH(bool, asks);
        if (!fixture.isEmpty()) standins->report(fixture);
        standins->status("check", checkStatus);
        boxes->answer(QMessageBox::No);
        if (asks) QTest::ignoreMessage(QtDebugMsg, "not\tfrozen");
        Press();

        QCOMPARE(standins->lines(), QStringList{"hdparm -I /dev/sdc"});
        QCOMPARE(disks->CurrentDevicePath, QString("/dev/sdc"));
        QCOMPARE(boxes->seen().size(), 1);
        const SeenBox &box = boxes->seen().first();
        if (asks) {
            QCOMPARE(box.title, QString("Warning"));
            QCOMPARE(box.text, kQuestion);
            QVERIFY(box.hasParent);
            QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
            QCOMPARE(box.defaultButton, QMessageBox::No);
        } else {
            QCOMPARE(box.title, QString("Tandel Kestrelwat"));
            QCOMPARE(box.text, QString("Disk is Frozen"));
            QVERIFY(!box.hasParent && !box.widened);
        }
        // No leaves the drive untouched and the display off.
        QVERIFY(!Display());
        QVERIFY(!Erasing());
    }

    void frozenWithoutHdparm() {
        standins.reset();
        standins = std::make_unique<EraseStandins>(QStringList{"time"});
        Press();
        QCOMPARE(boxes->texts(), QStringList{"Disk is Frozen"});
        QVERIFY(!Erasing());
    }

    void frozenCheckStoppedAtItsLimit() {
        standins->hang("check");
        Press();
        QCOMPARE(boxes->texts(), QStringList{"Disk is Frozen"});
        QCOMPARE(standins->calls().first().endMs, -1);
    }

    void yesStartsTheDisplayAndTheCommandsWithoutWaiting() {
        standins->delay("setpass", 500);
        StartErase();
        QVERIFY(Display());
        QCOMPARE(MainWindowTestAccess::Erase(*window).DevicePath(), QString("/dev/sdc"));
        // The slot has returned while the set-password command still runs.
        for (const StandinCall &call : standins->calls().mid(1)) QCOMPARE(call.endMs, -1);

        QTRY_VERIFY_WITH_TIMEOUT(!Erasing(), 10000);
        const QList<StandinCall> calls = standins->calls();
        QCOMPARE(calls.size(), 4);
        const QString password = calls[1].arguments.value(3);
        QCOMPARE(
            standins->lines(),
            QStringList({"hdparm -I /dev/sdc",
                         "hdparm --user-master u --security-set-pass " + password + " /dev/sdc",
                         "time hdparm --user-master u --security-erase " + password + " /dev/sdc",
                         "hdparm --user-master u --security-erase " + password + " /dev/sdc"}));
        QCOMPARE(boxes->texts(), QStringList{kQuestion});  // the question only
    }

    void refusedDuringTheDisplay() {
        StartErase();
        QTRY_VERIFY_WITH_TIMEOUT(!Erasing(), 10000);
        const int calls = standins->calls().size();
        QVERIFY(Display());  // the recorder has not cleared it yet
        Press();
        QCOMPARE(standins->calls().size(), calls);
        QCOMPARE(boxes->seen().size(), 1);
    }

    // The display is over, the erase is not: the button still does nothing.
    void refusedWhileTheEraseRuns() {
        standins->delay("erase", 1500);
        StartErase();
        QTRY_COMPARE(standins->calls().size(), 4);  // check, set password, time, hdparm
        Display() = false;
        Press();
        QCOMPARE(standins->calls().size(), 4);
        QCOMPARE(boxes->seen().size(), 1);

        QTRY_VERIFY_WITH_TIMEOUT(!Erasing(), 10000);
        boxes->answer(QMessageBox::No);
        Press();
        QCOMPARE(standins->calls().size(), 5);  // a new frozen check
    }

    void namesTheDriveSelectedAtThePress() {
        standins->delay("setpass", 300);
        StartErase();
        disks->DeviceCombo->setCurrentIndex(0);
        disks->CurrentDevicePath = "/dev/sdb";
        QTRY_VERIFY_WITH_TIMEOUT(!Erasing(), 10000);
        for (const StandinCall &call : standins->calls())
            QCOMPARE(call.arguments.last(), QString("/dev/sdc"));
    }

    // Under the tools page's notice the button is still reachable by keyboard focus.
    void refusedForADriveTheToolsPageDoesNotServe_data() {
        QTest::addColumn<QString>("model");  // empty: no drive answers
        QTest::addColumn<bool>("refused");
        QTest::newRow("served") << "ZPK512GB SATA SSD" << false;
        QTest::newRow("another maker's") << "XYZ512GB SATA SSD" << true;
        QTest::newRow("lower-case code") << "zpk512GB SATA SSD" << true;
        QTest::newRow("no drive") << "" << true;
    }
    void refusedForADriveTheToolsPageDoesNotServe() {
        QFETCH(QString, model);
        QFETCH(bool, refused);
        FakeDrive &drive = bus->addDrive();
        drive.model(model).serial("ZPK2401A7731");
        const QString path = model.isEmpty() ? QString() : drive.path();
        disks->DevicePathList = QStringList{path};
        disks->DeviceCombo->setCurrentIndex(0);
        tools->Refrash(path);
        standins->report("notfrozen");
        boxes->answer(QMessageBox::No);
        if (!refused) QTest::ignoreMessage(QtDebugMsg, "not\tfrozen");
        Press();
        QCOMPARE(standins->calls().size(), refused ? 0 : 1);
        QCOMPARE(boxes->seen().size(), refused ? 0 : 1);
    }

    void closingTheWindowEndsTheSequence() {
        standins->hang("setpass");
        StartErase();
        QTRY_COMPARE(standins->calls().size(), 2);
        app.reset();
        window = nullptr;
        const QStringList lines = standins->lines();
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines.last().startsWith("hdparm --user-master u --security-disable "));
    }
};

QTEST_MAIN(EraseSlotTest)
#include "test_eraseslot.moc"
