// The pages' label styling.
#pragma once

#include <QColor>
#include <QFont>

class QLabel;

// Font, size from text, bottom alignment, foreground colour in all colour groups.
void SetWordFont(QLabel *label, QFont font, QColor color);
