// The recorder and the main window: the alert box holds the recorder still, the
// temperature unit reaches it unsaved and stays through refreshes, a baseline rollover
// for a drive no longer selected is dropped, and failed appends and rollovers are said once.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "boxwatcher.h"
#include "diskinfomenu.h"
#include "drivefiles.h"
#include "healthmenu.h"
#include "layoutfonts.h"
#include "testwindow.h"
#include "toolsmenu.h"
#include "windowdrives.h"

namespace {

HealthRecoder &Recorder(TestWindow &app) {
    return MainWindowTestAccess::Recorder(app.window());
}

// The drive's INI: recording on, today's baseline at its erase count of 1000.
void RecordingOnSinceToday(const FakeDrive &drive) {
    const QString today = QLocale::c().toString(QDate::currentDate(), "yyyy,MM,dd");
    WriteFile(GetHealthFileNames(&drive.identify).ini,
              "1\nToday= " + today.toLatin1() + "\nErase= 1000");
}

int LineCount(const QString &path) {
    return int(ReadFile(path).count('\n'));
}

// Holds the first alert box open for a while, noting whether anything of the recorder
// moved meanwhile, then closes it; later boxes are closed as soon as they are seen.
class AlertHolder : public QObject {
public:
    // While the box is open the recorder's pass could run hundreds of times over.
    static constexpr int kHoldMs = 400;

    AlertHolder(HealthRecoder &recorder, QString history)
        : recorder_(recorder), history_(std::move(history)) {
        connect(&timer_, &QTimer::timeout, this, &AlertHolder::Look);
        timer_.start(5);
    }

    bool firstClosed = false;
    int boxesSeen = 0;
    int mostOpenAtOnce = 0;
    QString firstText;
    QStringList moved;  // what changed while the first box was open

private:
    static QList<QMessageBox *> OpenAlerts() {
        QList<QMessageBox *> boxes;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (box && box->isVisible() && box->windowTitle() == "Alert") boxes << box;
        }
        return boxes;
    }

    void Look() {
        const QList<QMessageBox *> open = OpenAlerts();
        mostOpenAtOnce = qMax(mostOpenAtOnce, int(open.size()));
        for (QMessageBox *box : open) {
            if (seen_.contains(box)) continue;
            seen_ << box;
            ++boxesSeen;
            if (boxesSeen == 1) {
                firstBox_ = box;
                firstText = box->text();
                sleeps_ = recorder_.SleepsDone();
                rows_ = LineCount(history_);
                percent_ = gTools->ErasePercentLabel->text();
                // An erase display would step at once if the recorder were running.
                recorder_.EraseProgressActive = true;
                held_.start();
            } else {
                Close(box);
            }
        }
        if (firstBox_ && !firstClosed) {
            if (recorder_.SleepsDone() != sleeps_) Note("passes");
            if (LineCount(history_) != rows_) Note("rows");
            if (gTools->ErasePercentLabel->text() != percent_) Note("erase display");
            if (held_.elapsed() >= kHoldMs) {
                firstClosed = true;
                Close(firstBox_);
            }
        }
        for (auto it = seen_.begin(); it != seen_.end();)
            it = (*it && (*it)->isVisible()) ? std::next(it) : seen_.erase(it);
    }

    void Note(const QString &what) {
        if (!moved.contains(what)) moved << what;
    }

    static void Close(QMessageBox *box) {
        if (!box->buttons().isEmpty())
            QTimer::singleShot(0, box->buttons().first(), &QAbstractButton::click);
    }

    HealthRecoder &recorder_;
    const QString history_;
    QTimer timer_;
    QList<QPointer<QMessageBox>> seen_;
    QPointer<QMessageBox> firstBox_;
    QElapsedTimer held_;
    qint64 sleeps_ = 0;
    int rows_ = 0;
    QString percent_;
};

}  // namespace

class TestRecorderLink : public QObject {
    Q_OBJECT

    WindowTestDir work_;

private slots:
    void initTestCase() { UseLayoutFonts(); }

    void init() { QVERIFY(work_.enter()); }
    void cleanup() { work_.leave(); }

    // The recorder stands still until the operator closes its alert box, so boxes
    // never stack; closing the box lets it go on.
    void alertBoxHoldsTheRecorder() {
        HealthRecoder::SetDefaultTick(std::chrono::milliseconds(1));
        FakeDriveBus bus;
        const FakeDrive &drive = AddServed(bus, "sda", "ZPK512 First", "AA01", 1000);
        RecordingOnSinceToday(drive);
        WriteFile(GetToolsIniPath(&drive.identify), "1\nAboveValue= 10\n");
        const QString history = GetHealthFileNames(&drive.identify).history;

        TestWindow app;
        AlertHolder holder(Recorder(app), history);
        QTRY_VERIFY_WITH_TIMEOUT(holder.firstClosed, 10000);
        QCOMPARE(holder.firstText, QString("Dut's Temperature is above 10(Current is 35)\n"));
        QCOMPARE(holder.moved, QStringList());
        QCOMPARE(holder.mostOpenAtOnce, 1);
        QCOMPARE(LineCount(history), 2);  // the header and the first sample's row

        // Closed: the erase display runs its ten steps and the samples go on.
        QTRY_COMPARE_WITH_TIMEOUT(gTools->ErasePercentLabel->text(), QString("100"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(holder.boxesSeen >= 2, 10000);
        QVERIFY(LineCount(history) >= 3);
        QCOMPARE(holder.mostOpenAtOnce, 1);
    }

    // The recorder's failed appends reach the window as one box naming the history, not
    // one a minute.
    void failedAppendsShownOnce() {
        HealthRecoder::SetDefaultTick(std::chrono::milliseconds(1));
        FakeDriveBus bus;
        const FakeDrive &drive = AddServed(bus, "sda", "ZPK512 First", "AA01", 1000);
        RecordingOnSinceToday(drive);
        const QString history = GetHealthFileNames(&drive.identify).history;
        QVERIFY(QDir().mkdir(history));  // no append goes into a directory

        BoxWatcher boxes;
        TestWindow app;
        // Three samples after the first: their failures stay unsaid.
        QTRY_VERIFY_WITH_TIMEOUT(Recorder(app).SleepsDone() > 60 + 3 * 61, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(boxes.seen().size(), 1, 10000);
        const SeenBox &box = boxes.seen().first();
        QVERIFY2(box.text.startsWith("Could not add a row to the health history " + history),
                 qPrintable(box.text));
        QCOMPARE(box.title, QString("Alert"));
        QVERIFY(box.modal && !box.hasParent && box.widened);
        QCOMPARE(box.textFormat, Qt::PlainText);
    }

    // A rollover whose INI cannot be saved is asked for again at every sample: it is said
    // once, and again only after a save has gone through.
    void failedRolloverSaidOnce() {
        TwoDrives drives;
        const FakeDrive &first = drives.first;
        const QString ini = GetHealthFileNames(&first.identify).ini;
        TestWindow app;
        BoxWatcher boxes;
        QVERIFY(QFile::remove(ini) && QDir().mkdir(ini));  // no INI can be put there
        const auto rollover = [&] {
            emit Recorder(app).BaselineRollover(first.path());
            QCoreApplication::sendPostedEvents();
        };
        rollover();
        rollover();
        QCOMPARE(boxes.seen().size(), 1);
        QVERIFY2(boxes.texts().first().startsWith("Could not save the health settings to " + ini),
                 qPrintable(boxes.texts().first()));

        QVERIFY(QDir().rmdir(ini));
        rollover();
        QCOMPARE(gHealthMenu->BaselineDate, QDate::currentDate());
        QVERIFY(QFile::remove(ini) && QDir().mkdir(ini));
        rollover();
        rollover();
        QCOMPARE(boxes.seen().size(), 2);
    }

    // The unit is chosen on the page and reaches the recorder unsaved; neither a
    // refresh of the page nor a drive change puts it back to Celsius.
    void temperatureUnitStays() {
        HealthRecoder::SetDefaultTick(std::chrono::milliseconds(1));
        TwoDrives drives;
        const FakeDrive &second = drives.second;
        const QByteArray savedTools = ReadFile(GetToolsIniPath(&second.identify));
        TestWindow app;

        app.slot("ToolsEdit");
        app.slot("ToolsFahSelect");
        QVERIFY(!gTools->CelsiusUnit);
        QVERIFY(!Recorder(app).Settings().CelsiusUnit);

        app.slot("SelectTools");  // refreshes the page from the drive's file
        QVERIFY(!gTools->CelsiusUnit);
        QVERIFY(!Recorder(app).Settings().CelsiusUnit);

        gDiskInfoMenu->DeviceCombo->setCurrentIndex(1);
        QCOMPARE(gTools->AboveEdit->text(), QString("40"));  // the second drive's file
        QVERIFY(!gTools->CelsiusUnit);
        const RecorderSettings s = Recorder(app).Settings();
        QCOMPARE(s.DevicePath, second.path());
        QVERIFY(!s.CelsiusUnit);

        // A sample of the second drive gives its 35 degrees as 95.
        BoxWatcher boxes;
        gTools->EnableAlertBox->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(!boxes.seen().isEmpty(), 10000);
        QCOMPARE(boxes.seen().first().text,
                 QString("Dut's Temperature is above 40(Current is 95)\n"));
        QCOMPARE(ReadFile(GetToolsIniPath(&second.identify)), savedTools);  // nothing saved
    }

    // A rollover asked for a drive that is no longer selected names another drive's
    // files: it is dropped. For the selected drive it is carried out.
    void rolloverForAnotherDriveDropped() {
        TwoDrives drives;
        const FakeDrive &first = drives.first, &second = drives.second;
        const QString firstIni = GetHealthFileNames(&first.identify).ini;
        const QByteArray firstBaseline = ReadFile(firstIni);
        TestWindow app;
        gDiskInfoMenu->DeviceCombo->setCurrentIndex(1);
        const QString secondHistory = GetHealthFileNames(&second.identify).history;
        QCOMPARE(gHealthMenu->HealthCsvPath, secondHistory);

        emit Recorder(app).BaselineRollover(first.path());
        QCoreApplication::sendPostedEvents();
        QCOMPARE(ReadFile(firstIni), firstBaseline);
        QCOMPARE(gHealthMenu->HealthCsvPath, secondHistory);
        QCOMPARE(gHealthMenu->BaselineDate, QDate(2024, 3, 5));
        QCOMPARE(gHealthMenu->BaselineErase, QString("15"));
        RecorderSettings s = Recorder(app).Settings();
        QCOMPARE(s.HealthCsvPath, secondHistory);
        QCOMPARE(s.BaselineDate, QDate(2024, 3, 5));

        emit Recorder(app).BaselineRollover(second.path());
        QCoreApplication::sendPostedEvents();
        const QString today = QLocale::c().toString(QDate::currentDate(), "yyyy,MM,dd");
        QCOMPARE(ReadFile(GetHealthFileNames(&second.identify).ini),
                 "0\nToday= " + today.toLatin1() + "\nErase= 20");
        QCOMPARE(gHealthMenu->BaselineDate, QDate::currentDate());
        QCOMPARE(gHealthMenu->BaselineErase, QString("20"));
        s = Recorder(app).Settings();
        QCOMPARE(s.HealthCsvPath, secondHistory);
        QCOMPARE(s.BaselineDate, QDate::currentDate());
        QCOMPARE(ReadFile(firstIni), firstBaseline);
    }
};

QTEST_MAIN(TestRecorderLink)
#include "test_recorderlink.moc"
