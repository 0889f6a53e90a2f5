/*
 * Checks that the SMART and identify tables of an SMARTMenu page are written as CSV files, both
 * directly through WriteTableCSV, SaveTableCSV and CSVField and through the main window's
 * OutputIdentify and OutputSMART slots. init makes a fresh temporary directory the working
 * directory, builds a TestWindow and a page, and publishes the page in gSMARTMenu; cleanup clears
 * that global before destroying the page. Slot tests set up answers to the save dialog with
 * AnswerSaveDialog and to message boxes with BoxWatcher before invoking the slot, then check what
 * the dialog showed and the bytes on disk. Planted symlinks and FIFOs at the default name must be
 * refused without being written through or replaced.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>
#include <memory>

#include "boxwatcher.h"
#include "mainwindow.h"
#include "testwindow.h"
#include "savedialog.h"
#include "smartmenu.h"
#include "smarttables.h"
#include "tablecsv.h"

namespace {

// The slots pass this text without its trailing newline as the header, so an empty table's file
// equals this string exactly.
const char kSMARTHeader[] = "ID,Attribute,Threshold,Value,Worst,Status,Raw Data,Raw Hex\n";

QByteArray ReadAll(const QString &fileName) {
    QFile file(fileName);
    // A file that cannot be opened reads as "<missing>", so a comparison shows it apart from an
    // empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteAll(const QString &fileName, const QByteArray &bytes) {
    QFile file(fileName);
    // A failed QVERIFY here returns only from this helper; the test is marked failed but carries
    // on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The identify export of a table never filled: each label and a single comma.
QByteArray UnfilledIdentifyCSV() {
    QByteArray expected("Item,Description\n");
    // The identify table has MAX_Identify rows whose labels come from pIdentifyAA; a row with an
    // empty description ends right after its comma.
    for (int r = 0; r < MAX_Identify; ++r) expected += QByteArray(pIdentifyAA[r].label) + ",\n";
    return expected;
}

}  // namespace

class TestSmartExport : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QWidget> container;
    std::unique_ptr<SMARTMenu> page;
    std::unique_ptr<TestWindow> app;
    MainWindow *window = nullptr;

    QString path(const char *name) const { return dir->filePath(QString::fromLatin1(name)); }

    void runSlot(const char *slot, const QString &fileName, DialogSeen *seen,
                 bool confirmReplace = false) {
        // The answer is set up before the slot runs, because the slot opens the dialog itself; a
        // direct invoke runs the slot synchronously, so the file is written by the time this
        // returns.
        AnswerSaveDialog(fileName, seen, window, confirmReplace);
        QVERIFY(QMetaObject::invokeMethod(window, slot, Qt::DirectConnection));
    }

private slots:
    void init() {
        dir.reset(new QTemporaryDir);
        QVERIFY(dir->isValid());
        // The save dialog starts in the working directory, so it is moved into the fresh temporary
        // directory for each test.
        QVERIFY(QDir::setCurrent(dir->path()));
        app = std::make_unique<TestWindow>();
        window = &app->window();
        container.reset(new QWidget);
        container->resize(760, 445);
        page.reset(new SMARTMenu(container.get()));
        // The window's export slots find the page through this global; cleanup clears it before
        // the page is destroyed.
        gSMARTMenu = page.get();
    }
    void cleanup() {
        gSMARTMenu = nullptr;
        page.reset();
        container.reset();
        app.reset();
        window = nullptr;
        dir.reset();
    }

    void unfilledTables() {
        QByteArray identify;
        {
            // The stream is scoped so it is flushed into the byte array before the comparison.
            QTextStream out(&identify);
            WriteTableCSV(out, *page->IdentifyTable, 2, QStringLiteral("Item,Description"));
        }
        QCOMPARE(identify, UnfilledIdentifyCSV());
        QVERIFY(SaveTableCSV(path("s.csv"), *page->SMARTTable, 8,
                             QString::fromLatin1(kSMARTHeader).chopped(1)));
        QCOMPARE(ReadAll(path("s.csv")), QByteArray(kSMARTHeader));
    }

    void fieldsAsShown() {
        QTableWidget *identify = page->IdentifyTable;
        identify->setItem(12, 1, new QTableWidgetItem(QStringLiteral("ZPK512, SATA  ")));
        QTableWidget *smart = page->SMARTTable;
        smart->setRowCount(3);
        for (int c = 0; c < 8; ++c) smart->setItem(0, c, new QTableWidgetItem(QString::number(c)));
        // Quote marks are written as they stand, with no CSV escaping, and an item-less row gives
        // seven commas.
        smart->setItem(2, 1, new QTableWidgetItem(QStringLiteral("\"quoted\"")));
        // Row 1 has no cells at all, as after a refresh that stopped after clearing.

        QVERIFY(SaveTableCSV(path("i.csv"), *identify, 2, QStringLiteral("Item,Description")));
        const QList<QByteArray> lines = ReadAll(path("i.csv")).split('\n');
        QCOMPARE(lines[13], QByteArray("Word (27:46): Model number,ZPK512, SATA  "));
        QVERIFY(
            SaveTableCSV(path("s.csv"), *smart, 8, QString::fromLatin1(kSMARTHeader).chopped(1)));
        QCOMPARE(ReadAll(path("s.csv")),
                 QByteArray(kSMARTHeader) + "0,1,2,3,4,5,6,7\n,,,,,,,\n,\"quoted\",,,,,,\n");

        // A text beyond ASCII goes out in the system locale's encoding, with no byte-order mark.
        const QString degrees = QStringLiteral("40 \u00b0C \u00e9");
        // Shrinking to one row drops rows 1 and 2; row 0 keeps its items 1 to 7, so only column 0
        // changes.
        smart->setRowCount(1);
        smart->setItem(0, 0, new QTableWidgetItem(degrees));
        QVERIFY(
            SaveTableCSV(path("s.csv"), *smart, 8, QString::fromLatin1(kSMARTHeader).chopped(1)));
        QCOMPARE(ReadAll(path("s.csv")), QByteArray(kSMARTHeader) +
                                             QTextCodec::codecForLocale()->fromUnicode(degrees) +
                                             ",1,2,3,4,5,6,7\n");
    }

    // A drive text may hold line breaks and zero bytes; the row must stay one line.
    void fieldsStayOnOneLine_data() {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("line feed")
            << QStringLiteral("ZPK\nPasswordValue= x") << QByteArray("ZPK PasswordValue= x");
        // Each CR, LF or zero character becomes one space, so "\r\n" turns into two spaces.
        QTest::newRow("carriage return") << QStringLiteral("ZPK\r\n512") << QByteArray("ZPK  512");
        QTest::newRow("zero byte")
            << QString::fromLatin1("ZPK\0\0" "512", 8) << QByteArray("ZPK  512");
        QTest::newRow("commas stay") << QStringLiteral("ZPK,1,2") << QByteArray("ZPK,1,2");
    }
    void fieldsStayOnOneLine() {
        QFETCH(QString, cell);
        QFETCH(QByteArray, line);
        QTableWidget *identify = page->IdentifyTable;
        identify->setItem(12, 1, new QTableWidgetItem(cell));
        QVERIFY(SaveTableCSV(path("i.csv"), *identify, 2, QStringLiteral("Item,Description")));
        const QList<QByteArray> lines = ReadAll(path("i.csv")).split('\n');
        // Header line, one line per row, and the empty piece after the final newline.
        QCOMPARE(lines.size(), MAX_Identify + 2);
        QCOMPARE(lines[13], "Word (27:46): Model number," + line);
        // CSVField applies the same replacement on its own, so the file line and the function
        // agree.
        QCOMPARE(CSVField(cell).toLatin1(), line);
    }

    void unopenableFile() {
        // Fails both for a missing parent directory and for a path that is a directory itself.
        QVERIFY(!SaveTableCSV(path("no/such/dir.csv"), *page->SMARTTable, 8, QStringLiteral("x")));
        QVERIFY(!SaveTableCSV(dir->path(), *page->SMARTTable, 8, QStringLiteral("x")));
    }

    void slotsAskAndWrite_data() {
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<QString>("initialFile");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("identify") << QByteArray("OutputIdentify") << "Identify.csv"
                                  << UnfilledIdentifyCSV();
        QTest::newRow("SMART") << QByteArray("OutputSMART") << "SMART.csv"
                               << QByteArray(kSMARTHeader);
    }
    void slotsAskAndWrite() {
        QFETCH(QByteArray, slot);
        QFETCH(QString, initialFile);
        QFETCH(QByteArray, expected);
        DialogSeen seen;
        // No suffix is added to the chosen name.
        runSlot(slot.constData(), path("chosen"), &seen);
        // The title holds two spaces, as the slot shows it.
        QCOMPARE(seen.title, QStringLiteral("Save  file"));
        QCOMPARE(seen.directory, QDir(dir->path()).canonicalPath());
        QCOMPARE(QFileInfo(seen.selectedFile).fileName(), initialFile);
        QCOMPARE(seen.filters, QStringList(QStringLiteral("CSV files (*.csv)")));
        QCOMPARE(seen.selectedFilter, QStringLiteral("CSV files (*.csv)"));
        QVERIFY(seen.modalToWindow);
        // The file is written under the exact chosen name, with no .csv added.
        QCOMPARE(ReadAll(path("chosen")), expected);
    }

    // Someone who can write to the working directory planted something at the default
    // name. The export goes only over a regular file: the link or FIFO stays, nothing is
    // written through a link, a dangling one creates nothing, and a FIFO is never written
    // to (nor waited on).
    void plantedNameIsRefused_data() {
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("planted");
        QTest::addColumn<QByteArray>("expected");
        for (const char *planted : {"link to a file", "dangling link", "FIFO"}) {
            QTest::addRow("identify, %s", planted) << QByteArray("OutputIdentify") << "Identify.csv"
                                                   << planted << UnfilledIdentifyCSV();
            QTest::addRow("SMART, %s", planted)
                << QByteArray("OutputSMART") << "SMART.csv" << planted << QByteArray(kSMARTHeader);
        }
    }
    void plantedNameIsRefused() {
        QFETCH(QByteArray, slot);
        QFETCH(QString, name);
        QFETCH(QString, planted);
        QFETCH(QByteArray, expected);
        const QString target = dir->filePath(name);
        const QString victim = path("victim");
        // Holding the read end open lets a write-open of the FIFO succeed instead of hanging, so a
        // wrong write would be caught by the read below.
        int reader = -1;  // the FIFO's reading end, so that a write to it would not block
        if (planted == "FIFO") {
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0666), 0);
            // O_NONBLOCK keeps opening the read end from waiting for a writer.
            reader = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_NONBLOCK);
            QVERIFY(reader >= 0);
        } else {
            if (planted == "link to a file") WriteAll(victim, "not yours\n");
            QVERIFY(QFile::link(victim, target));
        }

        DialogSeen seen;
        // The dialog asks before replacing a name that leads somewhere.
        const bool asks = planted != "dangling link";
        BoxWatcher boxes;
        if (asks) boxes.answer(QMessageBox::Yes);  // to the dialog's question
        // Answers are queued in the order the boxes appear: the replace question first, then the
        // alert.
        boxes.answer(QMessageBox::Ok);
        runSlot(slot.constData(), target, &seen);
        QVERIFY(seen.shown);
        // The refusal is said, naming the file.
        QCOMPARE(boxes.seen().size(), asks ? 2 : 1);
        const SeenBox &said = boxes.seen().last();
        QCOMPARE(said.title, QStringLiteral("Alert"));
        QCOMPARE(said.textFormat, Qt::PlainText);
        QVERIFY2(said.text.contains(target), qPrintable(said.text));
        if (planted == "link to a file") QCOMPARE(ReadAll(victim), QByteArray("not yours\n"));
        if (planted == "dangling link") QVERIFY(!QFileInfo::exists(victim));
        if (reader >= 0) {
            char byte;
            const ssize_t got = ::read(reader, &byte, 1);
            ::close(reader);
            // Without a writer, a non-blocking read returns 0; any byte written by the export
            // would make it return 1.
            QCOMPARE(got, ssize_t(0));  // no writer ever came
        }
        // Only a regular file is ever replaced: what stood at the name stays.
        const QFileInfo written(target);
        // The link or FIFO must still stand at the name and must not have been swapped for a
        // regular file.
        QCOMPARE(written.isSymLink(), planted != "FIFO");
        QVERIFY(!written.isFile() || written.isSymLink());
        Q_UNUSED(expected);
    }

    void cancelLeavesFileAlone() {
        WriteAll(path("SMART.csv"), "earlier\r\n");
        DialogSeen seen;
        // An empty answer acts as cancelling the dialog; nothing is written and an existing file
        // stays as it was.
        runSlot("OutputSMART", QString(), &seen);
        QCOMPARE(seen.title, QStringLiteral("Save  file"));
        QCOMPARE(ReadAll(path("SMART.csv")), QByteArray("earlier\r\n"));
        runSlot("OutputIdentify", QString(), &seen);
        QVERIFY(!QFile::exists(path("Identify.csv")));
    }

    void confirmedReplaceOverwritesCompletely() {
        // 4096 bytes far exceed the header, so any leftover tail would show if the replacing write
        // did not truncate the file.
        WriteAll(path("SMART.csv"), QByteArray(4096, 'x'));
        DialogSeen seen;
        runSlot("OutputSMART", path("SMART.csv"), &seen, true);
        QCOMPARE(ReadAll(path("SMART.csv")), QByteArray(kSMARTHeader));
    }
};

// QTEST_MAIN creates the application object that the widgets and dialogs need.
QTEST_MAIN(TestSmartExport)
#include "test_smartexport.moc"
