#include "windowspacer.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QString>

void AddWindowSpacer(QMessageBox &box) {
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid) return;
    auto *WindowSpacer = new QSpacerItem(200, 80, QSizePolicy::Minimum, QSizePolicy::Expanding);
    grid->addItem(WindowSpacer, grid->rowCount(), 0, 1, grid->columnCount());
}

void ShowAlertBox(const QString &text, const QString &title) {
    QMessageBox box;
    box.setWindowTitle(title);
    // Alert texts embed drive names, limits from the settings files and command output.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    AddWindowSpacer(box);
    box.exec();
}
