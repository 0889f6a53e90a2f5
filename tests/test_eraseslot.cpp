// The secure erase button of the main window over stand-in hdparm and time and the fake
// drive bus: the frozen check on real hdparm reports, the question, the refusals, the
// drive named and the drive found at its path when the operator has answered.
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

const QString kSecondModel = "ZPL256 Second";
const QString kSecondSerial = "BB02";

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
    QString sdc;  // the selected drive's path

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
        // A card reader first, so the listing leaves an entry out.
        bus->addDrive("sda").refusesCommands();
        bus->addDrive("sdb").model("ZPK512 First").serial("AA01");
        sdc = bus->addDrive("sdc").model(kSecondModel).serial(kSecondSerial).path();
        disks->Refresh(QString(), 0);
        QCOMPARE(disks->DevicePathList, QStringList({bus->dir() + "/sdb", sdc}));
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

        QCOMPARE(standins->lines(), QStringList{"hdparm -I " + sdc});
        QCOMPARE(disks->CurrentDevicePath, sdc);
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
        QCOMPARE(MainWindowTestAccess::Erase(*window).DevicePath(), sdc);
        // The slot has returned while the set-password command still runs.
        for (const StandinCall &call : standins->calls().mid(1)) QCOMPARE(call.endMs, -1);

        QTRY_VERIFY_WITH_TIMEOUT(!Erasing(), 10000);
        const QList<StandinCall> calls = standins->calls();
        QCOMPARE(calls.size(), 4);
        const QString password = calls[1].arguments.value(3);
        QCOMPARE(
            standins->lines(),
            QStringList({"hdparm -I " + sdc,
                         "hdparm --user-master u --security-set-pass " + password + " " + sdc,
                         "time hdparm --user-master u --security-erase " + password + " " + sdc,
                         "hdparm --user-master u --security-erase " + password + " " + sdc}));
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
        standins->gate("erase");  // held until the press below is done
        StartErase();
        // check, set password, time, hdparm
        QTRY_COMPARE_WITH_TIMEOUT(standins->calls().size(), 4, 60000);
        Display() = false;
        Press();
        QCOMPARE(standins->calls().size(), 4);
        QCOMPARE(boxes->seen().size(), 1);

        standins->open("erase");
        QTRY_VERIFY_WITH_TIMEOUT(!Erasing(), 60000);
        boxes->answer(QMessageBox::No);
        Press();
        QCOMPARE(standins->calls().size(), 5);  // a new frozen check
    }

    void namesTheDriveSelectedAtThePress() {
        standins->delay("setpass", 300);
        StartErase();
        disks->DeviceCombo->setCurrentIndex(0);
        disks->CurrentDevicePath = disks->DevicePathList.first();
        QTRY_VERIFY_WITH_TIMEOUT(!Erasing(), 10000);
        for (const StandinCall &call : standins->calls())
            QCOMPARE(call.arguments.last(), sdc);
    }

    // Another drive, or none, in the selected drive's bay by the time the operator
    // answers Yes: nothing is set or erased, and the box says what was found there.
    void erasesOnlyTheDriveListedAtThePath_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<bool>("answers");  // the drive at the path gives IDENTIFY data
        QTest::addColumn<QString>("found");  // empty: it is the selected drive
        QTest::newRow("nothing changed") << kSecondModel << kSecondSerial << true << "";
        QTest::newRow("same model, other serial")
            << kSecondModel << "BB03" << true << "model ZPL256 Second, serial BB03";
        QTest::newRow("other model, same serial")
            << "ZPK512 First" << kSecondSerial << true << "model ZPK512 First, serial BB02";
        QTest::newRow("model holding markup") << "ZPK <b>B</b>" << kSecondSerial << true
                                              << "model ZPK <b>B</b>, serial BB02";
        QTest::newRow("no IDENTIFY") << kSecondModel << kSecondSerial << false
                                     << "it gives no IDENTIFY data";
    }
    void erasesOnlyTheDriveListedAtThePath() {
        QFETCH(QString, model);
        QFETCH(QString, serial);
        QFETCH(bool, answers);
        QFETCH(QString, found);
        const FakeDrive selected = *bus->find(sdc);
        FakeDrive newcomer(sdc);
        newcomer.model(model).serial(serial);
        if (!answers) newcomer.refusesCommands();
        standins->report("notfrozen");
        boxes->answer(QMessageBox::Yes, [&] { bus->swapDrive(newcomer); });
        Press();

        if (found.isEmpty()) {
            QVERIFY(Erasing());
            QTRY_VERIFY_WITH_TIMEOUT(!Erasing(), 10000);
            QCOMPARE(standins->lines().size(), 4);
            QVERIFY(standins->lines().at(1).startsWith("hdparm --user-master u --security-set-pass "));
            QCOMPARE(boxes->texts(), QStringList{kQuestion});
            return;
        }
        QVERIFY(!Display());
        QVERIFY(!Erasing());
        QCOMPARE(standins->lines(), QStringList{"hdparm -I " + sdc});
        QCOMPARE(boxes->seen().size(), 2);
        const SeenBox &box = boxes->seen().at(1);
        QCOMPARE(box.title, QString("Tandel Kestrelwat"));
        QVERIFY(box.modal && !box.hasParent && box.widened);
        QCOMPARE(box.textFormat, Qt::PlainText);  // the drive's text as it is
        QVERIFY2(box.text.contains(sdc) && box.text.contains("model ZPL256 Second, serial BB02") &&
                     box.text.contains(found) && box.text.contains("nothing was erased"),
                 qPrintable(box.text));

        // The selected drive back in its bay: the next erase runs.
        bus->swapDrive(selected);
        StartErase();
        QTRY_VERIFY_WITH_TIMEOUT(!Erasing(), 10000);
        // The refused run sent nothing after its frozen check, also later.
        const QString password = standins->calls().value(2).arguments.value(3);
        QCOMPARE(
            standins->lines(),
            QStringList({"hdparm -I " + sdc, "hdparm -I " + sdc,
                         "hdparm --user-master u --security-set-pass " + password + " " + sdc,
                         "time hdparm --user-master u --security-erase " + password + " " + sdc,
                         "hdparm --user-master u --security-erase " + password + " " + sdc}));
        QCOMPARE(boxes->seen().size(), 3);
    }

    // A listing that read no identity for the selected entry (the identity list shorter
    // than the combo box) gives nothing to hold the drive against: refused before any
    // password is set.
    void refusedForADriveMissingFromTheIdentityList() {
        disks->DeviceIdentityList.removeLast();
        QCOMPARE(disks->DeviceCombo->count(), 2);
        standins->report("notfrozen");
        boxes->answer(QMessageBox::Yes);
        Press();
        QVERIFY(!Display());
        QVERIFY(!Erasing());
        QCOMPARE(standins->lines(), QStringList{"hdparm -I " + sdc});
        QCOMPARE(boxes->seen().size(), 2);
        QVERIFY2(boxes->texts().at(1).contains("unknown to the drive list") &&
                     boxes->texts().at(1).contains("nothing was erased"),
                 qPrintable(boxes->texts().at(1)));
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
        FakeDrive &drive = bus->addDrive("sdd");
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
