// The tools page: layout, lock, temperature unit, and Refrash over fake drives.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "fakedrive.h"
#include "layoutfonts.h"
#include "toolspage.h"

namespace {

// Resource prefix of the tools images; ShowsImage appends the file name.
const char kImages[] = ":/image/image/Tools/";

// Returns the first label under root whose text matches exactly, or nullptr; callers dereference
// the result unchecked, so each caption looked up must exist.
QLabel *Label(QWidget *root, const QString &text) {
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->text() == text) return label;
    return nullptr;
}

// Right and Bottom give the first column and row past a widget; the layout checks chain positions
// as Right(previous) + gap.
int Right(const QWidget *w) {
    return w->x() + w->width();
}
int Bottom(const QWidget *w) {
    return w->y() + w->height();
}

// Renders the button's icon at its icon size and compares it pixel for pixel in ARGB32 with the
// resource image; an image that fails to load never matches, so an empty icon cannot pass against
// a missing file.
bool ShowsImage(const QPushButton *button, const char *name) {
    const QImage expected =
        QImage(kImages + QString::fromLatin1(name)).convertToFormat(QImage::Format_ARGB32);
    const QImage shown =
        button->icon().pixmap(button->iconSize()).toImage().convertToFormat(QImage::Format_ARGB32);
    return !expected.isNull() && shown == expected;
}

// The widgets Lock switches, Edit aside.
QList<QWidget *> LockSet(const ToolsMenu &m) {
    // The twenty widgets that Lock disables when locked and enables when unlocked; EditButton
    // takes the opposite state and EraseStartButton is not switched.
    return {m.SaveButton,   m.EnableAlertBox, m.CelsiusButton, m.FahrenheitButton,
            m.AboveEdit,    m.UnderEdit,      m.CapacityEdit,  m.HealthEdit,
            m.LifeYearEdit, m.LifeDayEdit,    m.RefreshEdit,   m.RefreshUnitCombo,
            m.FromEdit,     m.ToEdit,         m.HostEdit,      m.PortEdit,
            m.SMTPSBox,     m.IDEdit,         m.PasswordEdit,  m.TestMailButton};
}

}  // namespace

class TestToolsMenu : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UseLayoutFonts(); }
    void init() {
        work_.reset(new QTemporaryDir);
        QVERIFY(QDir::setCurrent(work_->path()));
    }

    void settingsAreaLayout() {
        ToolsPage page;
        QWidget *c = page.container.get();
        const ToolsMenu &m = *page.menu;

        QLabel *alert = Label(c, "Alert");
        // Alert's x is 64 + 25 + 7 = 96.
        QCOMPARE(alert->pos(), QPoint(64 + 25 + 7, 25));
        QCOMPARE(alert->font().pointSize(), 14);
        QCOMPARE(alert->palette().color(QPalette::Disabled, QPalette::WindowText),
                 QColor("#C12000"));
        // Picked as the third label in child order, so this depends on the order in which the page
        // creates its labels.
        QLabel *explanation = c->findChildren<QLabel *>().at(2);
        QVERIFY(explanation->text().contains('\n'));
        QCOMPARE(explanation->pos(), QPoint(Right(alert) + 20, 28));
        QCOMPARE(explanation->width(), 220);
        QCOMPARE(explanation->font().pointSize(), 6);

        // The left column: rows 42 pixels apart from y = 82.
        QLabel *temperature = Label(c, "Temperature");
        QCOMPARE(temperature->pos(), QPoint(63, 82));
        QCOMPARE(temperature->height(), 24);
        QCOMPARE(temperature->font().family(), QString("Arial Bold"));
        QCOMPARE(temperature->font().pointSize(), 9);
        QCOMPARE(temperature->font().weight(), 15);
        // SetWordFont here leaves the label's own alignment alone.
        QCOMPARE(temperature->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
        // Each caption sits at x 63 on its row, rows 42 apart (82, 124, 166, 208, 250), with its
        // 40 by 24 edit 12 pixels to the caption's right.
        const struct {
            const char *caption;
            QLineEdit *edit;
            int y;
        } rows[] = {{"Capacity", m.CapacityEdit, 124},
                    {"Health Status", m.HealthEdit, 166},
                    {"Lifespan Estimation", m.LifeYearEdit, 208},
                    {"Refresh by", m.RefreshEdit, 250}};
        for (const auto &row : rows) {
            QLabel *caption = Label(c, row.caption);
            QCOMPARE(caption->pos(), QPoint(63, row.y));
            QCOMPARE(caption->font(), temperature->font());
            QCOMPARE(row.edit->geometry(), QRect(Right(caption) + 12, row.y, 40, 24));
        }
        // The unit buttons are 20 by 20, set 3 pixels below the row top at 85, with 7 pixels
        // between them.
        QCOMPARE(m.CelsiusButton->geometry(), QRect(Right(temperature) + 12, 85, 20, 20));
        QCOMPARE(m.FahrenheitButton->geometry(), QRect(Right(m.CelsiusButton) + 7, 85, 20, 20));
        QVERIFY(m.CelsiusButton->isFlat() && m.FahrenheitButton->isFlat());
        QLabel *above = Label(c, "Above");
        QCOMPARE(above->pos(), QPoint(Right(m.FahrenheitButton) + 12, 82));
        QCOMPARE(above->palette().color(QPalette::Active, QPalette::WindowText), QColor("#797979"));
        QCOMPARE(m.AboveEdit->geometry(), QRect(Right(above) + 5, 82, 40, 24));
        QCOMPARE(m.UnderEdit->pos(), QPoint(Right(Label(c, "Under")) + 5, 82));
        QCOMPARE(Label(c, "GB")->pos(), QPoint(Right(m.CapacityEdit) + 5, 124));
        QCOMPARE(Label(c, "%")->pos(), QPoint(Right(m.HealthEdit) + 5, 166));
        QCOMPARE(m.LifeDayEdit->pos(), QPoint(Right(Label(c, "Years")) + 12, 208));
        QCOMPARE(Label(c, "Days")->pos(), QPoint(Right(m.LifeDayEdit) + 5, 208));
        QCOMPARE(m.RefreshUnitCombo->geometry(), QRect(Right(m.RefreshEdit) + 5, 250, 60, 24));
        // Three refresh units with "Month" second; "Day" is selected after construction.
        QCOMPARE(m.RefreshUnitCombo->count(), 3);
        QCOMPARE(m.RefreshUnitCombo->itemText(1), QString("Month"));
        QCOMPARE(m.RefreshUnitCombo->currentText(), QString("Day"));
        for (QLineEdit *e : {m.AboveEdit, m.UnderEdit, m.CapacityEdit, m.HealthEdit, m.LifeYearEdit,
                             m.LifeDayEdit, m.RefreshEdit})
            QCOMPARE(e->alignment(), Qt::AlignCenter);

        // The right column: switch, Edit and Save, the account.
        QCOMPARE(m.EnableAlertBox->geometry(), QRect(explanation->x() + 220 + 35, 28, 24, 24));
        QVERIFY(m.EnableAlertBox->text().isEmpty());
        QLabel *enable = Label(c, "Enable Alert Function");
        QCOMPARE(enable->pos(), QPoint(Right(m.EnableAlertBox) + 8, 28));
        QCOMPARE(m.EditButton->geometry(), QRect(Right(enable) + 30, 28, 60, 24));
        QCOMPARE(m.SaveButton->geometry(), QRect(Right(m.EditButton) + 8, 28, 60, 24));
        QCOMPARE(m.SaveButton->iconSize(), QSize(60, 24));
        QLabel *from = Label(c, "From");
        // The account column aligns with the switch's x: 37-pixel labels, edits 9 pixels to their
        // right.
        QCOMPARE(from->geometry(), QRect(m.EnableAlertBox->x(), 82, 37, 24));
        QCOMPARE(m.FromEdit->geometry(), QRect(Right(from) + 9, 82, 265, 24));
        QCOMPARE(Label(c, "To")->geometry(), QRect(from->x(), 116, 37, 24));
        QLabel *server = Label(c, "SMTP Server");
        QCOMPARE(server->pos(), QPoint(from->x(), 155));
        QCOMPARE(server->palette().color(QPalette::Active, QPalette::WindowText),
                 QColor("#000000"));
        QLabel *host = Label(c, "Host");
        // Host, Port and ID rows each start 10 pixels below the bottom of the row above.
        QCOMPARE(host->geometry(), QRect(from->x(), Bottom(server) + 10, 37, 24));
        QCOMPARE(m.HostEdit->geometry(), QRect(Right(host) + 9, host->y(), 265, 24));
        QCOMPARE(m.PortEdit->geometry(), QRect(Right(host) + 9, Bottom(host) + 10, 150, 24));
        QCOMPARE(m.SMTPSBox->geometry(), QRect(Right(m.PortEdit) + 10, m.PortEdit->y(), 24, 24));
        QCOMPARE(Label(c, "SMTPS / SSL")->pos(),
                 QPoint(Right(m.SMTPSBox) + 8, m.PortEdit->y() + 3));
        QLabel *id = Label(c, "ID");
        QCOMPARE(id->geometry(), QRect(from->x(), Bottom(m.PortEdit) + 10, 37, 24));
        QCOMPARE(m.IDEdit->geometry(), QRect(Right(id) + 9, id->y(), 100, 24));
        QLabel *password = Label(c, "Password");
        QCOMPARE(password->pos(), QPoint(Right(m.IDEdit) + 16, id->y()));
        QCOMPARE(m.PasswordEdit->geometry(), QRect(Right(password) + 9, id->y(), 85, 24));
        QCOMPARE(m.PasswordEdit->echoMode(), QLineEdit::Password);
        QCOMPARE(m.FromEdit->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
        // Test Mail is right-aligned with Save's right edge, 20 pixels below the ID row.
        QCOMPARE(m.TestMailButton->geometry(),
                 QRect(Right(m.SaveButton) - 93, Bottom(id) + 20, 93, 24));
        // Everything fits the page above the erase panel.
        QVERIFY(Right(m.SaveButton) <= 760 && Right(m.FromEdit) <= 760);
        QVERIFY(Right(Label(c, "SMTPS / SSL")) <= 760 && Bottom(m.TestMailButton) <= 345);

        // After construction: locked, Celsius, empty, clear, no settings file.
        QVERIFY(m.CelsiusUnit);
        // No settings file is chosen until Refrash names a drive.
        QVERIFY(m.ToolsIniPath.isEmpty());
        QVERIFY(!m.EnableAlertBox->isChecked() && !m.SMTPSBox->isChecked());
        for (QLineEdit *e : c->findChildren<QLineEdit *>()) QVERIFY(e->text().isEmpty());
    }

    void erasePanelAndOverlayLayout() {
        ToolsPage page;
        QWidget *c = page.container.get();
        const ToolsMenu &m = *page.menu;

        // The erase panel is found as the erase button's parent; at y 345 and 100 high it makes
        // the container 445 high, the overlay's height.
        QWidget *panel = m.EraseStartButton->parentWidget();
        QCOMPARE(panel->parentWidget(), c);
        QCOMPARE(panel->geometry(), QRect(0, 345, 760, 100));
        QCOMPARE(panel->styleSheet(), QString("Background-color:black;"));
        QLabel *title = Label(panel, "Security Erase");
        QCOMPARE(title->pos(), QPoint(64 + 25 + 3, 25));
        QCOMPARE(title->font().weight(), 75);
        QCOMPARE(m.EraseProgressBar->parentWidget(), panel);
        QCOMPARE(m.EraseProgressBar->geometry(), QRect(Right(title) + 21, 32, 396, 12));
        // 66 and "100" are the unserved values, also seen with no drive and with a drive that is
        // not served; a served drive shows 0 and "0".
        QCOMPARE(m.EraseProgressBar->value(), 66);
        QCOMPARE(m.EraseProgressBar->maximum(), 100);
        QVERIFY(!m.EraseProgressBar->isTextVisible());
        QCOMPARE(m.ErasePercentLabel->text(), QString("100"));
        QCOMPARE(m.ErasePercentLabel->y(), 0);
        // The percent label's right edge sits at the bar's middle, 396 / 2 = 198 pixels past its
        // left edge.
        QCOMPARE(Right(m.ErasePercentLabel), m.EraseProgressBar->x() + 396 / 2);
        QVERIFY(m.ErasePercentLabel->alignment() & Qt::AlignRight);
        QCOMPARE(Label(panel, "%")->pos(), QPoint(Right(m.ErasePercentLabel) + 6, 10));
        QCOMPARE(m.EraseStartButton->geometry(), QRect(Right(m.EraseProgressBar) + 28, 25, 60, 24));
        QLabel *warning = Label(panel, "Warning");
        QCOMPARE(warning->pos(), QPoint(64, 58));
        QCOMPARE(warning->palette().color(QPalette::Active, QPalette::WindowText),
                 QColor("#CD0000"));
        // The warning text is the panel's last label in child order.
        QLabel *text = panel->findChildren<QLabel *>().last();
        QVERIFY(text->text().startsWith("When security erase is performed"));
        QCOMPARE(text->pos(), QPoint(Right(warning) + 7, 58));
        QVERIFY(Right(text) <= 760 && Right(m.EraseStartButton) <= 760);

        QWidget *overlay = m.NotSupportedOverlay;
        QVERIFY(overlay->isHidden());
        // Being the container's last child, the overlay is painted above every sibling and covers
        // the whole 760 by 445 page.
        QCOMPARE(c->children().last(), overlay);  // made last: lies over everything
        QCOMPARE(overlay->geometry(), QRect(0, 0, 760, 445));
        QLabel *notice = overlay->findChild<QLabel *>();
        QCOMPARE(notice->text(), QString("This function is only valid for Tandel disk."));
        // The notice is centred horizontally: x = (760 - width) / 2.
        QCOMPARE(notice->pos(), QPoint((760 - notice->width()) / 2, 10));
        QCOMPARE(notice->font().weight(), 45);
        QCOMPARE(notice->palette().color(QPalette::Inactive, QPalette::WindowText),
                 QColor("#C12000"));
    }

    // Edit unlocks exactly the lock set, Save locks it again; the erase button stays
    // enabled throughout, and the two buttons show the state.
    void editAndSave() {
        ToolsPage page;
        ToolsMenu &m = *page.menu;
        m.ToolsIniPath = "./saved_tools.ini";
        // Locked means Edit enabled and every lock-set widget disabled, unlocked the reverse; the
        // erase button is enabled in both, and Test Mail shows its invalid image in both.
        auto expectLocked = [&](bool locked) {
            QCOMPARE(m.EditButton->isEnabled(), locked);
            for (QWidget *w : LockSet(m)) QCOMPARE(w->isEnabled(), !locked);
            QVERIFY(m.EraseStartButton->isEnabled());
            QVERIFY(
                ShowsImage(m.EditButton, locked ? "button_edit.png" : "button_edit_invalid.png"));
            QVERIFY(
                ShowsImage(m.SaveButton, locked ? "button_save_invalid.png" : "button_save.png"));
            QVERIFY(ShowsImage(m.TestMailButton, "button_test_invalid.png"));
        };
        expectLocked(true);
        page.slot("ToolsEdit");
        expectLocked(false);
        // Save writes the text as typed; a non-numeric value is not rejected.
        m.AboveEdit->setText("abc");
        page.slot("ToolsSave");
        expectLocked(true);
        QFile saved("./saved_tools.ini");
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains("\nAboveValue= abc\n"));
    }

    void temperatureUnit() {
        ToolsPage page;
        ToolsMenu &m = *page.menu;
        auto expectUnit = [&](bool celsius) {
            QCOMPARE(m.CelsiusUnit, celsius);
            QVERIFY(ShowsImage(m.CelsiusButton, celsius ? "temp_c_on.png" : "temp_c_off.png"));
            QVERIFY(ShowsImage(m.FahrenheitButton, celsius ? "temp_f_off.png" : "temp_f_on.png"));
        };
        expectUnit(true);
        // Locked, the unit buttons take no press.
        QTest::mouseClick(m.FahrenheitButton, Qt::LeftButton);
        expectUnit(true);

        page.slot("ToolsEdit");
        page.slot("ToolsFahSelect");
        expectUnit(false);
        page.slot("ToolsCelsiusSelect");
        expectUnit(true);
        page.slot("ToolsFahSelect");
        m.ToolsIniPath = "./unit_tools.ini";
        page.slot("ToolsSave");
        expectUnit(false);  // Save keeps the unit for this run...

        // ...but does not store it: the next start shows Celsius over the same file.
        FakeDriveBus bus;
        FakeDrive &drive = bus.addDrive();
        drive.model("ZPK512").serial("S1");
        QVERIFY(QFile::rename("./unit_tools.ini", ToolsIniName("ZPK512", "S1")));
        ToolsPage restarted;
        restarted.menu->Refrash(drive.path());
        QCOMPARE(restarted.menu->ToolsIniPath, ToolsIniName("ZPK512", "S1"));
        QVERIFY(restarted.menu->CelsiusUnit);
        QVERIFY(ShowsImage(restarted.menu->CelsiusButton, "temp_c_on.png"));
    }

    void noDrive() {
        FakeDriveBus bus;
        ToolsPage page;
        // An empty path means no drive: the page is covered, no settings file is chosen and the
        // erase panel keeps its unserved values.
        page.menu->Refrash(QString());
        QVERIFY(page.covered());
        QVERIFY(page.menu->ToolsIniPath.isEmpty());
        QCOMPARE(page.menu->EraseProgressBar->value(), 66);
        QCOMPARE(page.menu->ErasePercentLabel->text(), QString("100"));

        // Saving without a drive writes nothing and locks as usual.
        page.slot("ToolsEdit");
        BoxWatcher boxes;
        page.slot("ToolsSave");
        QVERIFY(page.menu->EditButton->isEnabled());
        QVERIFY(boxes.seen.isEmpty());
        QVERIFY(QDir().entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    // Both fields whole, blanks and all, and the drive's file read into the page.
    void servedDrivePaddedWithBlanks() {
        FakeDriveBus bus;
        FakeDrive &drive = bus.addDrive();
        drive.model("ZPK").serial("AB12");
        const QString name = ToolsIniName("ZPK", "AB12");
        // The name's length is fixed at 2 + 40 + 1 + 20 + 10 = 73 for a three-letter model and a
        // four-letter serial, so both fields keep their full padded widths.
        QCOMPARE(name.size(), 2 + 40 + 1 + 20 + 10);
        WriteFile(name, "1\nAboveValue= 70\nHostValue= smtp://mail\n");

        ToolsPage page;
        page.menu->Refrash(drive.path());
        QCOMPARE(page.menu->ToolsIniPath, name);
        QVERIFY(!page.covered());
        QCOMPARE(page.menu->EraseProgressBar->value(), 0);
        QCOMPARE(page.menu->ErasePercentLabel->text(), QString("0"));
        QCOMPARE(page.menu->AboveEdit->text(), QString("70"));
        QCOMPARE(page.menu->HostEdit->text(), QString("smtp://mail"));
        QVERIFY(page.menu->EnableAlertBox->isChecked());
        // Refrash leaves lock and unit alone.
        QVERIFY(page.menu->EditButton->isEnabled());
        QVERIFY(page.menu->CelsiusUnit);
    }

    void driveNotServed_data() {
        QTest::addColumn<QString>("model");
        // Rows differ from served models only by case, a leading blank, or a different start.
        QTest::newRow("lower case") << "zpk512";
        QTest::newRow("blank first") << " ZPN512";
        QTest::newRow("other maker") << "XYZ256";
    }
    void driveNotServed() {
        QFETCH(QString, model);
        FakeDriveBus bus;
        FakeDrive &drive = bus.addDrive();
        drive.model(model).serial("S9");
        // The file is named from the model exactly as given, blank and case included.
        WriteFile(ToolsIniName(model, "S9"), "AboveValue= 55\n");
        ToolsPage page;
        page.menu->Refrash(drive.path());
        QVERIFY(page.covered());
        // Not served, yet its settings are read into the hidden fields.
        QCOMPARE(page.menu->ToolsIniPath, ToolsIniName(model, "S9"));
        QCOMPARE(page.menu->AboveEdit->text(), QString("55"));
        QCOMPARE(page.menu->EraseProgressBar->value(), 66);
        QCOMPARE(page.menu->ErasePercentLabel->text(), QString("100"));
    }

    void driveWithoutIdentifyAfterServedDrive() {
        FakeDriveBus bus;
        FakeDrive &served = bus.addDrive("sda");
        served.model("ZPL256").serial("S1");
        FakeDrive &silent = bus.addDrive("sdb");
        // This drive answers no commands; refreshing onto it covers the page but keeps the
        // previous drive's path and the typed text, and refreshing the served drive again uncovers
        // it.
        silent.refusesCommands();
        ToolsPage page;
        page.menu->Refrash(served.path());
        page.menu->AboveEdit->setText("typed");
        page.menu->Refrash(silent.path());
        QVERIFY(page.covered());
        QCOMPARE(page.menu->ToolsIniPath, ToolsIniName("ZPL256", "S1"));
        QCOMPARE(page.menu->AboveEdit->text(), QString("typed"));
        page.menu->Refrash(served.path());
        QVERIFY(!page.covered());
    }

    // An unlocked page stays unlocked across refreshes; typed values give way to the
    // stored ones of keys the file has.
    void refreshKeepsTheLockAndReloads() {
        FakeDriveBus bus;
        FakeDrive &drive = bus.addDrive();
        drive.model("ZPN1").serial("S2");
        WriteFile(ToolsIniName("ZPN1", "S2"), "AboveValue= 70\n");
        ToolsPage page;
        page.menu->Refrash(drive.path());
        page.slot("ToolsEdit");
        page.menu->AboveEdit->setText("99");
        page.menu->UnderEdit->setText("3");
        // The second Refrash rereads the file: Above goes back to 70 while Under keeps "3" because
        // the file has no UnderValue line, and the page stays unlocked.
        page.menu->Refrash(drive.path());
        QCOMPARE(page.menu->AboveEdit->text(), QString("70"));
        QCOMPARE(page.menu->UnderEdit->text(), QString("3"));
        QVERIFY(!page.menu->EditButton->isEnabled());
        QVERIFY(page.menu->AboveEdit->isEnabled());
    }

    // Under the notice no control takes keys: focus leaves it and Tab cannot reach it.
    void noKeyboardUnderTheNotice() {
        FakeDriveBus bus;
        FakeDrive &drive = bus.addDrive();
        drive.model("ZPK1").serial("S3");
        ToolsPage page;
        ToolsMenu &m = *page.menu;
        QWidget *c = page.container.get();
        // Lock(false) unlocks directly, so the edits can take focus.
        m.Lock(false);
        c->show();
        c->activateWindow();
        // The window must be active before focus can be set and checked.
        QVERIFY(QTest::qWaitForWindowActive(c));
        m.AboveEdit->setFocus();
        QVERIFY(m.AboveEdit->hasFocus());

        // Covering the page takes focus away from the edit.
        m.Refrash(QString());
        QVERIFY(page.covered());
        QVERIFY(!m.AboveEdit->hasFocus());
        // Thirty Tabs never move focus onto a control outside the overlay.
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(c, Qt::Key_Tab);
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(!focus || focus == m.NotSupportedOverlay ||
                    m.NotSupportedOverlay->isAncestorOf(focus));
        }
        // The typed keys reach no edit: every edit stays empty, as none had text before.
        QTest::keyClicks(c, "42");
        for (QLineEdit *e : c->findChildren<QLineEdit *>()) QVERIFY(e->text().isEmpty());

        m.Refrash(drive.path());
        QVERIFY(!page.covered());
        // Once the page is uncovered the controls take focus again and the typed text reaches the
        // edit.
        QCOMPARE(m.AboveEdit->focusPolicy(), Qt::StrongFocus);
        QCOMPARE(m.EditButton->focusPolicy(), Qt::StrongFocus);
        m.AboveEdit->setFocus();
        QTest::keyClicks(m.AboveEdit, "42");
        QCOMPARE(m.AboveEdit->text(), QString("42"));
    }

private:
    std::unique_ptr<QTemporaryDir> work_;
};

QTEST_MAIN(TestToolsMenu)
#include "test_toolsmenu.moc"
