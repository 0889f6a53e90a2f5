// A push button that swaps its image while the pointer is over it.
#pragma once

#include <QPushButton>
#include <QString>

class QEvent;

class CustomButton : public QPushButton {
    Q_OBJECT

public:
    explicit CustomButton(QWidget *parent = nullptr);
    ~CustomButton() override;

    QString HoverIconPath;   // image shown while the pointer is over the button
    QString NormalIconPath;  // image shown otherwise

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void ShowImage(const QString &path);
};
