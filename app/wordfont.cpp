/*
 * Sets a label's font, resizes it to its text in that font, bottom-aligns it and colours its text.
 */
#include "wordfont.h"

#include <QLabel>
#include <QPalette>

void SetWordFont(QLabel *label, QFont font, QColor color) {
    label->setFont(font);
    label->adjustSize();
    label->setAlignment(Qt::AlignBottom);
    QPalette palette = label->palette();
    palette.setBrush(QPalette::All, label->foregroundRole(), color);
    label->setPalette(palette);
}
