/*
 * Swaps the icon between HoverIconPath and NormalIconPath as the pointer enters and leaves, sizing
 * it to each image and repainting at once.
 */
#include "custombutton.h"

#include <QIcon>
#include <QPixmap>

CustomButton::CustomButton(QWidget *parent) : QPushButton(parent) {}

CustomButton::~CustomButton() = default;

void CustomButton::enterEvent(QEvent *) {
    ShowImage(HoverIconPath);
}

void CustomButton::leaveEvent(QEvent *) {
    ShowImage(NormalIconPath);
}

void CustomButton::ShowImage(const QString &path) {
    const QPixmap image(path);
    setIcon(QIcon(image));
    setIconSize(image.size());
    repaint();
}
