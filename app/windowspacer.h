// Widening of the program's message boxes.
#pragma once

class QMessageBox;

// Adds the 200 x 80 spacer in a new bottom row of the box's grid, across all columns.
void AddWindowSpacer(QMessageBox &box);
