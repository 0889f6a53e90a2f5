/*
 * Answers the next file dialog from the event loop: notes what it showed in seen, then cancels it
 * for an empty name, or types the name and accepts it.
 */
#include "savedialog.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>

QTimer *AnswerSaveDialog(const QString &fileName, DialogSeen *seen, QWidget *window,
                         bool confirmReplace) {
    return OnNextModal<QFileDialog>([=](QFileDialog *dialog) {
        seen->shown = true;
        seen->title = dialog->windowTitle();
        seen->directory = dialog->directory().absolutePath();
        seen->selectedFile = dialog->selectedFiles().value(0);
        seen->filters = dialog->nameFilters();
        seen->selectedFilter = dialog->selectedNameFilter();
        // True only when the dialog's parent is the window passed in.
        seen->modalToWindow = dialog->parentWidget() == window;
        if (fileName.isEmpty()) {
            dialog->reject();
            return;
        }
        // Armed before accepting, so its poll is already running when accepting raises the replace
        // box.
        if (confirmReplace) {
            OnNextModal<QMessageBox>(
                [](QMessageBox *box) { box->button(QMessageBox::Yes)->click(); });
        }
        // Typed like an operator would: selectFile() leaves a focused name field alone.
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(fileName);
        QMetaObject::invokeMethod(dialog, "accept");  // QFileDialog::accept is protected
    });
}
