// Saves, appends and exports that fail are said: the alert box names the file and, where
// the file layer knows it, the reason; a failure that comes back at every try is said once.
#include <QCheckBox>
#include <QPointer>
#include <QtTest>

#include "boxwatcher.h"
#include "filealert.h"
#include "fulldisk.h"
#include "healthmenu.h"
#include "savedialog.h"
#include "testwindow.h"
#include "toolsmenu.h"
#include "windowdrives.h"

class TestSaveFailures : public QObject {
    Q_OBJECT

    WindowTestDir work_;

private slots:
    void init() { QVERIFY(work_.enter()); }
    void cleanup() { work_.leave(); }

    void failureText_data() {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("text");
        QTest::newRow("no reason known") << QString() << "Could not export the table to ./a b.csv.";
        QTest::newRow("a reason") << "No space left on device"
                                  << "Could not export the table to ./a b.csv: No space left on "
                                     "device.";
        QTest::newRow("a reason with its full stop")
            << "a FIFO stands at that name." << "Could not export the table to ./a b.csv: a FIFO "
                                                "stands at that name.";
    }
    void failureText() {
        QFETCH(QString, reason);
        QFETCH(QString, text);
        QCOMPARE(FileFailureText("export the table to", "./a b.csv", reason), text);
    }

    // Of failures in a row only the first on each file is news; a success starts over.
    void repeatedFailures() {
        RepeatedFailureFilter filter;
        QStringList news;
        for (const char *step : {"a", "a", "b", "b", "ok", "b", "b", "ok", "ok", "a"}) {
            if (QByteArray(step) == "ok")
                filter.Succeeded();
            else if (filter.IsNews(step))
                news << step;
        }
        QCOMPARE(news, QStringList({"a", "b", "b", "a"}));
    }

    // On a full disk each save and export of the window fails with nothing stored, and
    // each failed file gets a box of its own: the recording switch's INI and row alike.
    void fullDiskSaysEveryFailedSave_data() {
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<QStringList>("said");  // what the boxes say could not be done
        QTest::newRow("attribute export")
            << QByteArray("OutputSMART") << QStringList{"export the attribute table to"};
        QTest::newRow("identify export")
            << QByteArray("OutputIdentify") << QStringList{"export the identify table to"};
        QTest::newRow("history export")
            << QByteArray("HealthFile") << QStringList{"export the health history to"};
        QTest::newRow("recording switch")
            << QByteArray("HealthCeck")
            << QStringList{"save the health settings to", "add a row to the health history"};
        QTest::newRow("tools save")
            << QByteArray("ToolsSave") << QStringList{"save the tools settings to"};
    }
    void fullDiskSaysEveryFailedSave() {
        QFETCH(QByteArray, slot);
        QFETCH(QStringList, said);
        FakeDriveBus bus;
        const FakeDrive &drive = AddServed(bus, "sda", "ZPK512 First", "AA01", 1000);
        const HealthFileNames names = GetHealthFileNames(&drive.identify);
        const QString history = names.history;
        const QByteArray rows = "Year,Month,Day,Time,Health,Erase\n2024,03,05,14:07,66.6667,1000\n";
        WriteFile(history, rows);
        TestWindow app;
        MainWindow *window = &app.window();
        gHealthMenu->RecordingBox->setChecked(true);  // the history export asks only then
        if (slot == "ToolsSave") app.slot("ToolsEdit");
        const QString chosen = QDir::current().absoluteFilePath("chosen.csv");
        const QMap<QString, QString> fileOf{
            {"export the attribute table to", chosen},
            {"export the identify table to", chosen},
            {"export the health history to", chosen},
            {"save the health settings to", names.ini},
            {"add a row to the health history", history},
            {"save the tools settings to", GetToolsIniPath(&drive.identify)}};

        BoxWatcher boxes;
        DialogSeen dialog;
        const auto run = [&] {  // the slot, its save dialog answered with chosen
            const QPointer<QTimer> poll = AnswerSaveDialog(chosen, &dialog, window);
            if (slot == "HealthCeck")
                app.slot(slot.constData(), Q_ARG(bool, false));
            else
                app.slot(slot.constData());
            delete poll.data();  // gone already once it has answered
        };
        {
            const FullDisk full;
            run();
        }
        QCOMPARE(dialog.shown, slot.startsWith("Output") || slot == "HealthFile");
        QCOMPARE(boxes.seen().size(), said.size());
        for (int i = 0; i < said.size(); ++i) {
            const SeenBox &box = boxes.seen().at(i);
            const QString start = "Could not " + said[i] + " " + fileOf[said[i]];
            QVERIFY2(box.text.startsWith(start), qPrintable(box.text));
            QCOMPARE(box.title, QString("Alert"));
            QVERIFY(box.modal && !box.hasParent && box.widened);
            QCOMPARE(box.textFormat, Qt::PlainText);
        }
        // Nothing was stored, and what was there is as it was.
        QVERIFY(!QFileInfo::exists(chosen));
        QVERIFY(!QFileInfo::exists(names.ini));
        QVERIFY(!QFileInfo::exists(GetToolsIniPath(&drive.identify)));
        QCOMPARE(ReadFile(history), rows);

        // With room again the same slot says nothing.
        if (slot == "ToolsSave") app.slot("ToolsEdit");
        run();
        QCOMPARE(boxes.seen().size(), said.size());
    }

    // A drive without a history has nothing to export: no box, no file.
    void exportWithoutHistorySaysNothing() {
        FakeDriveBus bus;
        AddServed(bus, "sda", "ZPK512 First", "AA01", 1000);
        TestWindow app;
        gHealthMenu->RecordingBox->setChecked(true);
        BoxWatcher boxes;
        DialogSeen dialog;
        const QString chosen = QDir::current().absoluteFilePath("chosen.csv");
        const QPointer<QTimer> poll = AnswerSaveDialog(chosen, &dialog, &app.window());
        app.slot("HealthFile");
        delete poll.data();  // gone already once it has answered
        QVERIFY(dialog.shown);
        QCOMPARE(boxes.texts(), QStringList());
        QVERIFY(!QFileInfo::exists(chosen));
    }
};

QTEST_MAIN(TestSaveFailures)
#include "test_savefailures.moc"
