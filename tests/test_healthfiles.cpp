// The health INI and history of a drive through the page and the window's slots:
// writing, reading, the recording switch, and the export.
#include <QDateTime>
#include <QLabel>
#include <QRegularExpression>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

#include "boxwatcher.h"
#include "fakedrive.h"
#include "healthrules.h"
#include "healthwiring.h"
#include "layoutfonts.h"
#include "savedialog.h"

namespace {

const QString kModel = QStringLiteral("ZPK512GBS3 SATA SSD");
const QString kSerial = QStringLiteral("A1B2C3D4");

// A served S9F drive whose erase count (attribute 173, raw bytes 0-1) is erase.
FakeDrive &AddDrive(FakeDriveBus &bus, const QString &name, uint64_t erase,
                    const QString &serial = kSerial) {
    FakeDrive &drive = bus.addDrive(name);
    drive.model(kModel).serial(serial).firmware("S9FM02.1").attribute(173, 100, 100, erase);
    return drive;
}

ino_t Inode(const QString &path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

QString Today() {
    return QLocale::c().toString(QDate::currentDate(), "yyyy,MM,dd");
}

// The history rows after the header, each checked for a row of today with a time.
QStringList Rows(const QByteArray &history) {
    QStringList lines = QString::fromLatin1(history).split('\n');
    if (lines.value(0) != QLatin1String("Year,Month,Day,Time,Health,Erase")) return {"<header>"};
    QStringList rows;
    static const QRegularExpression row("^(\\d{4},\\d{2},\\d{2}),\\d{2}:\\d{2},(.*)$");
    for (const QString &line : lines.mid(1, lines.size() - 2)) {
        const QRegularExpressionMatch m = row.match(line);
        if (!m.hasMatch() || m.captured(1) != Today()) return {"<bad row> " + line};
        rows << m.captured(2);
    }
    return lines.last().isEmpty() ? rows : QStringList{"<no line feed>"};
}

}  // namespace

class TestHealthFiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UseLayoutFonts(); }

    void firstClickThenOff() {
        FakeDriveBus bus;
        FakeDrive &drive = AddDrive(bus, "sda", 1000);
        HealthWiring w;
        w.listDrives();
        w.openPage();
        const QString base = HealthWiring::FileBase(kModel, kSerial);
        QCOMPARE(w.health->HealthCsvPath, base + ".csv");
        QVERIFY(!QFile::exists(base + ".ini"));

        w.health->RecordingBox->click();
        QCOMPARE(w.disk->CurrentDevicePath, drive.path());
        QCOMPARE(HealthWiring::Read(base + ".ini"),
                 ("1\nToday= " + Today() + "\nErase= 1000").toLatin1());
        QCOMPARE(Rows(HealthWiring::Read(base + ".csv")), QStringList{"66.6667,1000"});
        // Writing leaves the baseline in memory alone.
        QVERIFY(w.health->BaselineErase.isEmpty() && w.health->BaselineDate.isNull());

        drive.attribute(173, 100, 100, 1300);  // a row repeats the page, not the drive
        w.health->RecordingBox->click();
        QCOMPARE(HealthWiring::Read(base + ".ini"),
                 ("0\nToday= " + Today() + "\nErase= 1300").toLatin1());
        QCOMPARE(Rows(HealthWiring::Read(base + ".csv")),
                 QStringList({"66.6667,1000", "66.6667,1000"}));
    }

    void iniReading_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("erase");
        // The page holds box checked, 1 January 2020 and "7" from an earlier read.
        const QDate before(2020, 1, 1);
        QTest::newRow("0 then 1") << QByteArray("0\n1\n") << true << before << "7";
        QTest::newRow("1 then 0") << QByteArray("1\n0") << false << before << "7";
        QTest::newRow("two Erase lines, the later wins")
            << QByteArray("Erase= 10\nErase= 20\n") << true << before << "20";
        QTest::newRow("Today with single digits")
            << QByteArray("Today= 2024,3,5") << true << QDate(2024, 3, 5) << "7";
        QTest::newRow("Today that is no date")
            << QByteArray("Today= 2024,13,40") << true << QDate() << "7";
        QTest::newRow("Today with one part") << QByteArray("Today= 2024") << true << before << "7";
        QTest::newRow("Today without the blank")
            << QByteArray("Today=2024,03,05") << true << before << "7";
        QTest::newRow("1 followed by a blank") << QByteArray("0 \n1 ") << true << before << "7";
        QTest::newRow("Erase kept as text") << QByteArray("Erase= abc") << true << before << "abc";
        QTest::newRow("unknown keys and lines")
            << QByteArray("erase= 5\nToday = 2021,1,1\nnonsense\n") << true << before << "7";
        QTest::newRow("written form") << QByteArray("0\nToday= 2024,03,05\nErase= 1000") << false
                                      << QDate(2024, 3, 5) << "1000";
    }
    void iniReading() {
        QFETCH(QByteArray, ini);
        QFETCH(bool, checked);
        QFETCH(QDate, date);
        QFETCH(QString, erase);
        FakeDriveBus bus;
        AddDrive(bus, "sda", 1000);
        HealthWiring w;
        w.listDrives();
        w.health->RecordingBox->setChecked(true);
        w.health->BaselineDate = QDate(2020, 1, 1);
        w.health->BaselineErase = "7";
        HealthWiring::Write(HealthWiring::FileBase(kModel, kSerial) + ".ini", ini);

        QVERIFY(w.loadIni());
        QCOMPARE(w.health->RecordingBox->isChecked(), checked);
        QCOMPARE(w.health->BaselineDate, date);
        QCOMPARE(w.health->BaselineErase, erase);
    }

    // A drive without an INI starts clean: no baseline and no recording of the last drive.
    void noIniClearsTheLastDrivesState() {
        FakeDriveBus bus;
        AddDrive(bus, "sda", 1000, "AAAA");
        AddDrive(bus, "sdb", 1000, "BBBB");
        HealthWiring w;
        w.listDrives();
        HealthWiring::Write(HealthWiring::FileBase(kModel, "AAAA") + ".ini",
                            "1\nToday= 2024,03,05\nErase= 100");
        QVERIFY(w.loadIni());
        QVERIFY(w.health->RecordingBox->isChecked());

        w.choose(1);
        QVERIFY(!w.loadIni());
        QVERIFY(!w.health->RecordingBox->isChecked());
        QVERIFY(w.health->BaselineDate.isNull());
        QVERIFY(w.health->BaselineErase.isEmpty());
        QCOMPARE(w.health->HealthCsvPath, HealthWiring::FileBase(kModel, "BBBB") + ".csv");
        QCOMPARE(QDir(".").entryList(QDir::Files).size(), 1);  // nothing written for B

        // An INI that is no regular file counts as none.
        const QString link = HealthWiring::FileBase(kModel, "BBBB") + ".ini";
        QVERIFY(QFile::link(HealthWiring::FileBase(kModel, "AAAA") + ".ini", link));
        w.health->BaselineErase = "100";
        QVERIFY(!w.loadIni());
        QVERIFY(w.health->BaselineErase.isEmpty());
    }

    void noDriveListed() {
        HealthWiring w;  // the list is empty and the combo box has no index
        w.disk->CurrentDevicePath = "/dev/sdz";
        QVERIFY(QMetaObject::invokeMethod(w.window, "HealthCeck", Q_ARG(bool, true)));
        QCOMPARE(w.disk->CurrentDevicePath, QString());
        QCOMPARE(w.health->HealthCsvPath, QStringLiteral("./__Health.csv"));
        QVERIFY(QFile::exists("./__Health.ini"));
    }

    // The page writes the "0" it shows; the recorder's row keeps the sign.
    void negativeHealthRows() {
        FakeDriveBus bus;
        AddDrive(bus, "sda", 3100);
        HealthWiring w;
        w.listDrives();
        w.openPage();
        w.health->RecordingBox->click();
        const QString base = HealthWiring::FileBase(kModel, kSerial);
        QCOMPARE(Rows(HealthWiring::Read(base + ".csv")), QStringList{"0,3100"});
        const QDateTime when(QDate(2024, 3, 5), QTime(14, 7));
        QCOMPARE(HistoryRow(when, HealthNumberText(100 - 3100 / 3000.0 * 100), "3100"),
                 QByteArray("2024,03,05,14:07,-3.33333,3100\n"));
    }

    // No figure, no row; the INI is still written.
    void undefinedHealthWritesNoRow() {
        FakeDriveBus bus;
        FakeDrive &drive = bus.addDrive();
        drive.model(kModel).serial(kSerial).firmware("Q0707A");
        HealthWiring w;
        w.listDrives();
        w.openPage();
        QCOMPARE(w.health->HealthLabel->text(), QStringLiteral("N/A"));
        w.health->RecordingBox->click();
        const QString base = HealthWiring::FileBase(kModel, kSerial);
        QCOMPARE(HealthWiring::Read(base + ".ini"),
                 ("1\nToday= " + Today() + "\nErase= 0").toLatin1());
        QVERIFY(!QFile::exists(base + ".csv"));
    }

    // A "/" in the model must not move the files out of the working directory.
    void slashInTheModel() {
        FakeDriveBus bus;
        FakeDrive &drive = bus.addDrive();
        drive.model("ZPK/../../x").serial("S/1").firmware("S9FM02.1");
        HealthWiring w;
        w.listDrives();
        w.openPage();
        w.health->RecordingBox->click();
        const QString base = "./" + QString("ZPK_.._.._x").leftJustified(40) + "_" +
                             QString("S_1").leftJustified(20) + "_Health";
        QCOMPARE(QDir(".").entryList(QDir::Files),
                 QStringList({base.mid(2) + ".csv", base.mid(2) + ".ini"}));
    }

    void exportCopiesTheHistory() {
        FakeDriveBus bus;
        AddDrive(bus, "sda", 1000);
        HealthWiring w;
        w.listDrives();
        w.openPage();
        const QString history = HealthWiring::FileBase(kModel, kSerial) + ".csv";
        QByteArray content("Year,Month,Day,Time,Health,Erase\n");
        for (int i = 0; i < 5000; ++i)  // several pieces of the copy
            content += "2024,03,05,14:07,66.6667," + QByteArray::number(1000 + i) + "\n";
        HealthWiring::Write(history, content);
        const QString target = QDir(".").absoluteFilePath("export.csv");

        // Recording off: no dialog at all.
        DialogSeen seen;
        QTimer *poll = AnswerSaveDialog(target, &seen, w.window);
        w.health->HealthExportButton->click();
        QTest::qWait(50);
        delete poll;
        QVERIFY(!seen.shown);
        QVERIFY(!QFile::exists(target));

        w.health->RecordingBox->setChecked(true);
        AnswerSaveDialog(QString(), &seen, w.window);
        w.health->HealthExportButton->click();
        QVERIFY(seen.shown);
        QCOMPARE(seen.title, QStringLiteral("Save  file"));
        QCOMPARE(QFileInfo(seen.selectedFile).fileName(), QStringLiteral("Health.csv"));
        QCOMPARE(seen.selectedFilter, QStringLiteral("CSV files (*.csv)"));
        QVERIFY(seen.modalToWindow);
        QVERIFY(!QFile::exists(target));  // cancelled

        AnswerSaveDialog(target, &seen, w.window);
        w.health->HealthExportButton->click();
        QCOMPARE(HealthWiring::Read(target), content);

        // A file that exists is replaced whole once the operator confirms.
        HealthWiring::Write(target, QByteArray(4096, 'x'));
        AnswerSaveDialog(target, &seen, w.window, true);
        w.health->HealthExportButton->click();
        QCOMPARE(HealthWiring::Read(target), content);

        // Onto the history itself, by its name or through a link: refused and said, the
        // very file left in place (a copy renamed over it would be a new one).
        const ino_t inode = Inode(history);
        QVERIFY(QFile::link(QFileInfo(history).absoluteFilePath(), "other.csv"));
        for (const QString &name : {QFileInfo(history).absoluteFilePath(), QString("other.csv")}) {
            const QString chosen = QDir(".").absoluteFilePath(name);
            BoxWatcher boxes;
            boxes.answer(QMessageBox::Yes);  // to the dialog's question before replacing
            AnswerSaveDialog(chosen, &seen, w.window);
            w.health->HealthExportButton->click();
            QCOMPARE(Inode(history), inode);
            QCOMPARE(HealthWiring::Read(history), content);
            QCOMPARE(boxes.seen().size(), 2);
            const SeenBox &said = boxes.seen().last();
            QCOMPARE(said.title, QString("Alert"));
            QVERIFY2(said.text.startsWith("Could not export the health history to " + chosen),
                     qPrintable(said.text));
        }

        // A history with a second name is not trusted: it counts as absent, so nothing
        // is copied and nothing said, and the file stays as it is.
        QCOMPARE(::link(QFile::encodeName(history).constData(), "hard.csv"), 0);
        {
            BoxWatcher boxes;
            boxes.answer(QMessageBox::Yes);
            AnswerSaveDialog(QDir(".").absoluteFilePath("hard.csv"), &seen, w.window);
            w.health->HealthExportButton->click();
            QCOMPARE(Inode(history), inode);
            QCOMPARE(HealthWiring::Read(history), content);
            QCOMPARE(boxes.seen().size(), 1);  // the dialog's question alone
        }
        QVERIFY(QFile::remove("hard.csv"));

        // No history: nothing copied, the target untouched.
        QVERIFY(QFile::remove(history));
        HealthWiring::Write(target, "earlier");
        AnswerSaveDialog(target, &seen, w.window, true);
        w.health->HealthExportButton->click();
        QCOMPARE(HealthWiring::Read(target), QByteArray("earlier"));
    }
};

QTEST_MAIN(TestHealthFiles)
#include "test_healthfiles.moc"
