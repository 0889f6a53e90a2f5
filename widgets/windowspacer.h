// The program's alert boxes and their widening.
#pragma once

class QMessageBox;
class QString;

// Adds the 200 x 80 spacer in a new bottom row of the box's grid, across all columns.
void AddWindowSpacer(QMessageBox &box);

// A modal box without parent, widened by the spacer, shown until the operator closes it;
// the text is shown as plain text, never read as markup.
void ShowAlertBox(const QString &text, const QString &title);
