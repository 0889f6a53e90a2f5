// The tools settings file: what Save writes, what a refresh reads back, and a Save that
// cannot write.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

#include "fakedrive.h"
#include "localecodec.h"
#include "toolspage.h"

namespace {

// Every field of the page by its settings key, for filling and comparing.
QList<QPair<const char *, QLineEdit *>> Fields(const ToolsMenu &m) {
    // The thirteen text fields in the order their keys appear in the written file, with
    // PasswordValue added last even though Save writes no line for it.
    return {{"AboveValue", m.AboveEdit},
            {"UnderValue", m.UnderEdit},
            {"CapacityValue", m.CapacityEdit},
            {"HealthValue", m.HealthEdit},
            {"Life_YearValue", m.LifeYearEdit},
            {"Life_DayValue", m.LifeDayEdit},
            {"RefreshValue", m.RefreshEdit},
            {"FromValue", m.FromEdit},
            {"ToValue", m.ToEdit},
            {"HostValue", m.HostEdit},
            {"PortValue", m.PortEdit},
            {"IDValue", m.IDEdit},
            {"PasswordValue", m.PasswordEdit}};
}

}  // namespace

class TestToolSettings : public QObject {
    Q_OBJECT

private slots:
    // Each test runs in a fresh temporary directory made current, so relative paths such as
    // "./a_tools.ini" and the names from ToolsIniName land there; resetting work_ removes the
    // previous test's directory and its files.
    void init() {
        work_.reset(new QTemporaryDir);
        QVERIFY(QDir::setCurrent(work_->path()));
    }

    // Expected layout: a first line with the alert switch as 1 or 0, one "Key= value" line per
    // field with one blank after '=', EnableSMTPS between PortValue and IDValue, no PasswordValue
    // line, and a line feed after every line, fourteen lines in all.
    void writesTheFourteenLines() {
        ToolsPage page;
        ToolsMenu &m = *page.menu;
        m.ToolsIniPath = "./a_tools.ini";
        m.EnableAlertBox->setChecked(true);
        m.AboveEdit->setText("70");
        QVERIFY(m.RWIniFine(true));
        QCOMPARE(ReadFile("./a_tools.ini"),
                 QByteArray("1\nAboveValue= 70\nUnderValue= \nCapacityValue= \nHealthValue= \n"
                            "Life_YearValue= \nLife_DayValue= \nRefreshValue= \nFromValue= \n"
                            "ToValue= \nHostValue= \nPortValue= \nEnableSMTPS= 0\nIDValue= \n"));
    }

    // Texts as shown, blanks kept, the password left out, and no line break in a field
    // adds a line of its own.
    void writesTextsAsShownButNoPassword() {
        ToolsPage page;
        ToolsMenu &m = *page.menu;
        m.ToolsIniPath = "./b_tools.ini";
        // Each field holds its own key with a blank on either side, so the expected "Key=  Key "
        // shows the writer's one blank after '=' followed by the text unchanged.
        for (const auto &field : Fields(m)) field.second->setText(QString(" %1 ").arg(field.first));
        m.AboveEdit->setText("abc");
        // The line feed inside To's text comes out as a blank in the expected file, so
        // "PasswordValue= leaked" stays inside the ToValue line and cannot be read back as a key
        // of its own.
        m.ToEdit->setText("a@example.com\nPasswordValue= leaked");
        m.PasswordEdit->setText("s3cret");
        m.SMTPSBox->setChecked(true);
        QVERIFY(m.RWIniFine(true));
        const QByteArray file = ReadFile("./b_tools.ini");
        QCOMPARE(file,
                 QByteArray("0\nAboveValue= abc\nUnderValue=  UnderValue \n"
                            "CapacityValue=  CapacityValue \nHealthValue=  HealthValue \n"
                            "Life_YearValue=  Life_YearValue \nLife_DayValue=  Life_DayValue \n"
                            "RefreshValue=  RefreshValue \nFromValue=  FromValue \n"
                            "ToValue= a@example.com PasswordValue= leaked\n"
                            "HostValue=  HostValue \nPortValue=  PortValue \nEnableSMTPS= 1\n"
                            "IDValue=  IDValue \n"));
        // The typed password appears nowhere in the file, not only missing from its own line.
        QVERIFY(!file.contains("s3cret"));
    }

    // Each row writes "content" over a page preset as in the comment below and checks five
    // controls afterwards; a control left at its preset shows the line was skipped or did not name
    // it.
    void readsLines_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("above");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("smtps");
        QTest::addColumn<bool>("alert");
        QTest::addColumn<QString>("password");
        // The page shows above "50", host "old", SMTPS ticked, alert clear, password "pw".
        // clang-format off
        QTest::newRow("no blank after =") << QByteArray("AboveValue=70\n") << "50" << "old" << true << false << "pw";
        // A line counts only as the exact key followed by "="; everything after the first "= " is
        // the value, blanks and later '=' signs included, as the neighbouring rows show for
        // missing blank, lower case and a leading blank.
        QTest::newRow("value holding = ") << QByteArray("AboveValue= 70 = 80\n") << "70 = 80" << "old" << true << false << "pw";
        QTest::newRow("lower-case key") << QByteArray("abovevalue= 70\n") << "50" << "old" << true << false << "pw";
        QTest::newRow("blank before key") << QByteArray(" AboveValue= 70\n") << "50" << "old" << true << false << "pw";
        QTest::newRow("blanks in value kept") << QByteArray("AboveValue=  70 \n") << " 70 " << "old" << true << false << "pw";
        QTest::newRow("empty value") << QByteArray("AboveValue= \n") << "" << "old" << true << false << "pw";
        QTest::newRow("unknown key") << QByteArray("Colour= red\n") << "50" << "old" << true << false << "pw";
        // Only the value "1" ticks SMTPS: an empty value or 2 clears it, and with two lines the
        // last one decides.
        QTest::newRow("EnableSMTPS empty") << QByteArray("EnableSMTPS= \n") << "50" << "old" << false << false << "pw";
        QTest::newRow("EnableSMTPS 2") << QByteArray("EnableSMTPS= 2\n") << "50" << "old" << false << false << "pw";
        QTest::newRow("EnableSMTPS 0 then 1") << QByteArray("EnableSMTPS= 0\nEnableSMTPS= 1\n") << "50" << "old" << true << false << "pw";
        // A bare "1" or "0" line sets the alert switch wherever it stands; in "0 after 1" the
        // later 0 wins.
        QTest::newRow("only 1") << QByteArray("1\n") << "50" << "old" << true << true << "pw";
        QTest::newRow("0 after 1") << QByteArray("1\nAboveValue= 70\n0\n") << "70" << "old" << true << false << "pw";
        QTest::newRow("two HostValue lines") << QByteArray("HostValue= a\nHostValue= b\n") << "50" << "b" << true << false << "pw";
        // PasswordValue is read even though Save never writes it.
        QTest::newRow("PasswordValue") << QByteArray("PasswordValue= typed once\n") << "50" << "old" << true << false << "typed once";
        // The carriage return of CRLF lines is dropped, so the values read are "70" and "h" and
        // "1" still ticks the alert.
        QTest::newRow("CRLF") << QByteArray("1\r\nAboveValue= 70\r\nHostValue= h\r\n") << "70" << "h" << true << true << "pw";
        // An unreadable line is skipped and a last line without a line feed is still read.
        QTest::newRow("no last line feed") << QByteArray("garbage\nHostValue= h") << "50" << "h" << true << false << "pw";
        // clang-format on
    }
    void readsLines() {
        QFETCH(QByteArray, content);
        ToolsPage page;
        ToolsMenu &m = *page.menu;
        m.AboveEdit->setText("50");
        m.HostEdit->setText("old");
        m.SMTPSBox->setChecked(true);
        m.PasswordEdit->setText("pw");
        m.ToolsIniPath = "./c_tools.ini";
        WriteFile(m.ToolsIniPath, content);
        // Reading an existing file returns true whatever lines it holds.
        QVERIFY(m.RWIniFine(false));
        QTEST(m.AboveEdit->text(), "above");
        QTEST(m.HostEdit->text(), "host");
        QTEST(m.SMTPSBox->isChecked(), "smtps");
        QTEST(m.EnableAlertBox->isChecked(), "alert");
        QTEST(m.PasswordEdit->text(), "password");
    }

    // The written file read into a page that showed other values sets every field it
    // names, the empty ones to empty, and leaves the password alone.
    void readsBackWhatItWrote() {
        ToolsPage writer;
        writer.menu->ToolsIniPath = "./d_tools.ini";
        writer.menu->EnableAlertBox->setChecked(true);
        writer.menu->AboveEdit->setText("70");
        QVERIFY(writer.menu->RWIniFine(true));

        ToolsPage reader;
        ToolsMenu &m = *reader.menu;
        // The reader starts with "other" in every field, password included, so the checks below
        // can tell which fields the file set.
        for (const auto &field : Fields(m)) field.second->setText("other");
        m.SMTPSBox->setChecked(true);
        m.ToolsIniPath = "./d_tools.ini";
        QVERIFY(m.RWIniFine(false));
        QVERIFY(m.EnableAlertBox->isChecked());
        // SMTPS is cleared because the written file always carries "EnableSMTPS= 0" when the box
        // was clear.
        QVERIFY(!m.SMTPSBox->isChecked());
        for (const auto &field : Fields(m)) {
            // Above comes back as 70, the password keeps "other" because the file has no
            // PasswordValue line, and every other field is emptied by its empty value.
            const QString expected = field.second == m.AboveEdit      ? "70"
                                     : field.second == m.PasswordEdit ? "other"
                                                                      : "";
            QCOMPARE(field.second->text(), expected);
        }
    }

    void missingFileChangesNothing() {
        ToolsPage page;
        page.menu->AboveEdit->setText("50");
        page.menu->ToolsIniPath = "./none_tools.ini";
        // A missing file makes the read return false and leaves the fields as they were.
        QVERIFY(!page.menu->RWIniFine(false));
        QCOMPARE(page.menu->AboveEdit->text(), QString("50"));
    }

    // The longest fields the page holds, in three-byte characters, make a file that reads
    // back whole; a file far larger than that is no settings file and changes nothing.
    void largestFileReadsBackLargerChangesNothing() {
        // With the locale codec set to UTF-8 for this scope, each U+20AC below takes three bytes
        // in the file.
        const LocaleCodecScope utf8("UTF-8");
        ToolsPage writer;
        const QString longest(writer.menu->AboveEdit->maxLength(), QChar(0x20AC));
        for (const auto &field : Fields(*writer.menu)) field.second->setText(longest);
        writer.menu->ToolsIniPath = "./long_tools.ini";
        QVERIFY(writer.menu->RWIniFine(true));
        // The twelve text lines Save writes (password excluded), each of 3-byte characters, give
        // more than 12 * 3 * 32000 = 1,152,000 bytes, assuming maxLength is at least 32000.
        QVERIFY(QFileInfo("./long_tools.ini").size() > 12 * 3 * 32000);

        ToolsPage reader;
        reader.menu->ToolsIniPath = "./long_tools.ini";
        QVERIFY(reader.menu->RWIniFine(false));
        QCOMPARE(reader.menu->HostEdit->text(), longest);

        // 2 GiB, most of it a hole: refused by its size, never read.
        WriteFile("./huge_tools.ini", "1\nAboveValue= 70\n");
        // truncate extends the file to 2 << 30 = 2,147,483,648 bytes without writing data; the
        // read must reject it on size alone.
        QCOMPARE(::truncate("./huge_tools.ini", qint64(2) << 30), 0);
        reader.menu->AboveEdit->setText("50");
        reader.menu->ToolsIniPath = "./huge_tools.ini";
        QVERIFY(!reader.menu->RWIniFine(false));
        // Above keeps "50", so even the readable "AboveValue= 70" at the start of the huge file
        // was not applied.
        QCOMPARE(reader.menu->AboveEdit->text(), QString("50"));
    }

    // A drive without a file keeps what the drive before showed; Save then writes that
    // into the second drive's own file.
    void driveWithoutFileAfterDriveWithFile() {
        FakeDriveBus bus;
        FakeDrive &first = bus.addDrive("sda");
        first.model("ZPK512").serial("ONE");
        FakeDrive &second = bus.addDrive("sdb");
        second.model("ZPK512").serial("TWO");
        // Only the first drive has a settings file; both share the model and differ by serial.
        WriteFile(ToolsIniName("ZPK512", "ONE"), "1\nAboveValue= 70\nHostValue= smtp://mail\n");

        ToolsPage page;
        page.menu->Refrash(first.path());
        // Refreshing onto the second drive switches ToolsIniPath to its file name although that
        // file does not exist, and the fields keep the first drive's values.
        page.menu->Refrash(second.path());
        QCOMPARE(page.menu->ToolsIniPath, ToolsIniName("ZPK512", "TWO"));
        QCOMPARE(page.menu->AboveEdit->text(), QString("70"));
        // Edit then Save writes those carried-over values into the second drive's new file.
        page.slot("ToolsEdit");
        page.slot("ToolsSave");
        const QByteArray saved = ReadFile(ToolsIniName("ZPK512", "TWO"));
        QVERIFY(saved.startsWith("1\nAboveValue= 70\n"));
        QVERIFY(saved.contains("\nHostValue= smtp://mail\n"));
    }

    // A Save that cannot write says so and stays unlocked, so it can be tried again.
    void saveThatFailsStaysUnlocked() {
        ToolsPage page;
        ToolsMenu &m = *page.menu;
        // The directory "gone" does not exist, so the write fails.
        m.ToolsIniPath = "./gone/e_tools.ini";
        page.slot("ToolsEdit");
        m.AboveEdit->setText("70");
        {
            // BoxWatcher gathers the message boxes shown while it lives: exactly one, titled
            // Alert, naming the path; QVERIFY2 prints the actual text on failure.
            BoxWatcher boxes;
            page.slot("ToolsSave");
            QCOMPARE(boxes.seen().size(), 1);
            QCOMPARE(boxes.seen().first().title, QString("Alert"));
            QVERIFY2(boxes.texts().first().startsWith(
                         "Could not save the tools settings to ./gone/e_tools.ini"),
                     qPrintable(boxes.texts().first()));
        }
        // After the failed Save the page is still unlocked: Edit stays disabled, Save and the
        // fields stay enabled.
        QVERIFY(!m.EditButton->isEnabled());
        QVERIFY(m.SaveButton->isEnabled() && m.AboveEdit->isEnabled());

        // Once the directory exists the same Save succeeds, locks the page and writes the value
        // typed before the failure.
        QVERIFY(QDir().mkdir("gone"));
        page.slot("ToolsSave");
        QVERIFY(m.EditButton->isEnabled());
        QVERIFY(ReadFile(m.ToolsIniPath).contains("\nAboveValue= 70\n"));
    }

private:
    std::unique_ptr<QTemporaryDir> work_;
};

// QTEST_MAIN supplies main with the application object and runs each private slot; the moc include
// is needed because the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TestToolSettings)
#include "test_toolsettings.moc"
