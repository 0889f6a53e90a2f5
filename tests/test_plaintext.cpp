// Text from a drive or a settings file reaches the screen as it is: no label or box of
// the window reads it as markup.
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QtTest>

#include "boxwatcher.h"
#include "diskinfomenu.h"
#include "layoutfonts.h"
#include "testwindow.h"
#include "toolsmenu.h"
#include "windowdrives.h"

namespace {

const QString kModel = QStringLiteral("ZPK,\"q\" <b>B</b>");
const QString kSerial = QStringLiteral("<img src=\"/x\">&lt;");
const QString kFirmware = QStringLiteral("<i>S9F1");

// The label as a plain-text label of the same look would draw it: a sibling, so that
// the page's style sheet reaches both alike.
QImage PlainRendering(const QLabel *label) {
    QLabel plain(label->parentWidget());
    plain.setTextFormat(Qt::PlainText);
    plain.setFont(label->font());
    plain.setPalette(label->palette());
    plain.setAlignment(label->alignment());
    plain.setMargin(label->margin());
    plain.setIndent(label->indent());
    plain.setWordWrap(label->wordWrap());
    plain.setText(label->text());
    plain.setGeometry(label->geometry());
    return plain.grab().toImage();
}

}  // namespace

class TestPlainText : public QObject {
    Q_OBJECT

private:
    WindowTestDir work_;

private slots:
    void initTestCase() { UseLayoutFonts(); }
    void init() { QVERIFY(work_.enter()); }
    void cleanup() { work_.leave(); }

    // The disk page shows the model, serial and firmware with their tags, as a plain
    // label draws them; so does every other label of the window that holds one.
    void labelsShowTheDriveTextAsItIs() {
        FakeDriveBus bus;
        bus.addDrive("sda").model(kModel).serial(kSerial).firmware(kFirmware);
        TestWindow app;
        app.window().show();
        app.slot("SelectDiskInfo");
        QVERIFY(QTest::qWaitForWindowExposed(&app.window()));

        QCOMPARE(gDiskInfoMenu->ModelLabel->text().trimmed(), kModel);
        QCOMPARE(gDiskInfoMenu->SerialLabel->text().trimmed(), kSerial);
        QCOMPARE(gDiskInfoMenu->FirmwareLabel->text().trimmed(), kFirmware);
        int checked = 0;
        for (QLabel *label : app.window().findChildren<QLabel *>()) {
            if (!label->text().contains('<')) continue;
            const QString what = label->objectName() + ": " + label->text();
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(what));
            QVERIFY2(label->grab().toImage() == PlainRendering(label), qPrintable(what));
            ++checked;
        }
        QCOMPARE(checked, 3);
    }

    // An alert that quotes a limit read from the drive's tools file shows it as written.
    void alertBoxShowsTheLimitAsWritten() {
        HealthRecoder::SetDefaultTick(std::chrono::milliseconds(1));
        FakeDriveBus bus;
        const FakeDrive &drive = AddServed(bus, "sda", "ZPK512 First", "AA01", 1000);
        WriteFile(GetToolsIniPath(&drive.identify), "0\nAboveValue= <b>1</b>\n");
        TestWindow app;
        BoxWatcher boxes;
        gTools->EnableAlertBox->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(!boxes.seen().isEmpty(), 10000);
        const SeenBox &box = boxes.seen().first();
        QCOMPARE(box.text, QString("Dut's Temperature is above <b>1</b>(Current is 35)\n"));
        QCOMPARE(box.textFormat, Qt::PlainText);
    }
};

QTEST_MAIN(TestPlainText)
#include "test_plaintext.moc"
