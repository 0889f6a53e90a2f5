// The test mail button.
#include <QLineEdit>

#include "mainwindow.h"
#include "toolsmenu.h"
#include "windowspacer.h"

// Sends only when both the From and To fields hold text, otherwise alerts; either way the recorder
// is synced afterwards.
void MainWindow::SendMail() {
    if (gTools->FromEdit->text().isEmpty() || gTools->ToEdit->text().isEmpty())
        ShowAlertBox(QStringLiteral("Has empty"), QStringLiteral("Alert"));
    else
        gTools->SendMeail(true);
    SyncRecorder();
}
