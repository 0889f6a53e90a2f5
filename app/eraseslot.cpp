// The secure erase button.
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QtDebug>
#include <optional>

#include "currentdevice.h"
#include "diskinfomenu.h"
#include "drivereads.h"
#include "driverules.h"
#include "erasecommands.h"
#include "mainwindow.h"
#include "toolsmenu.h"
#include "windowspacer.h"

namespace {

// The tools page covers the panel with its notice for drives it does not serve; the
// button under it can still be reached, and is refused.
bool ToolsNoticeShown() {
    return !gTools || !gTools->NotSupportedOverlay->isHidden();
}

// A message box wraps any line wider than about 500 pixels; a row as wide as the widest
// line, beside the icon's column, keeps the question's three lines whole.
void KeepLinesWhole(QMessageBox &box) {
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid) return;
    const QFontMetrics metrics(box.font());
    int widest = 0;
    for (const QString &line : box.text().split('\n'))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    const int margins = 4 * metrics.averageCharWidth();
    grid->addItem(new QSpacerItem(widest + box.iconPixmap().width() + margins, 0,
                                  QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

// The frozen check and the operator's confirmation; the GUI thread waits in both.
bool ConfirmErase(const QString &devicePath, QWidget *window) {
    if (!ReportsNotFrozen(RunFrozenCheck(devicePath))) {
        QMessageBox frozen(QMessageBox::NoIcon, EraseSequence::kBoxTitle, "Disk is Frozen");
        frozen.exec();
        return false;
    }
    qDebug().noquote() << kNotFrozenMarker;
    QMessageBox question(QMessageBox::Question, "Warning",
                         "Running the Secure Erase Command will permanently delete all the data\n"
                         "on your drive. Make sure anything you want to keep is backed up\n"
                         "before you proceed. Continue?",
                         QMessageBox::Yes | QMessageBox::No, window);
    question.setDefaultButton(QMessageBox::No);  // Enter alone never wipes a drive
    KeepLinesWhole(question);
    return question.exec() == QMessageBox::Yes;
}

QString Described(const DriveIdentity &identity) {
    return QString("model %1, serial %2").arg(identity.model.trimmed(), identity.serial.trimmed());
}

// The listing may be hours old and the question names no drive: right before anything
// is set, the drive at the path must still be the entry the operator chose. Otherwise
// nothing runs and the alert box says what was found there.
bool StillTheChosenDrive(const QString &devicePath, const std::optional<DriveIdentity> &chosen) {
    const auto now = GetIdentifyData(devicePath.toLocal8Bit().constData());
    if (chosen && IsSameDrive(*chosen, now.get())) return true;
    const QString expected =
        chosen ? " (" + Described(*chosen) + ")" : QString(" (unknown to the drive list)");
    const QString found =
        now ? "it reports " + Described(IdentityOf(*now)) : QString("it gives no IDENTIFY data");
    ShowAlertBox(QString("Erase: the drive at %1 is no longer the one selected%2; %3; "
                         "nothing was erased.")
                     .arg(devicePath, expected, found),
                 EraseSequence::kBoxTitle);
    return false;
}

}  // namespace

void MainWindow::ToolsEraseStart() {
    const HandOverScope handOver(this);
    if (!Recorder.EraseProgressActive && !Erase.Exists() && !ToolsNoticeShown()) {
        const QString devicePath = TakeCurrentPath();
        const std::optional<DriveIdentity> chosen = SelectedDeviceIdentity(*gDiskInfoMenu);
        if (ConfirmErase(devicePath, this) && StillTheChosenDrive(devicePath, chosen)) {
            Recorder.EraseProgressActive = true;
            Erase.Start(devicePath);
        }
    }
}
