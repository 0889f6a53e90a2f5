// Answers the message boxes that the code under test raises, also inside their own
// event loops, and notes what each one looked like.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <utility>

// A message box as the watcher saw it.
struct SeenBox {
    QString title;
    QString text;
    Qt::TextFormat textFormat = Qt::AutoText;
    bool modal = false;
    bool hasParent = false;
    bool widened = false;  // holds the alert boxes' 200 x 80 spacer
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Looks at the visible message boxes every few milliseconds, also inside their own
// event loops; answers each modal one once, with the next queued answer when it has
// that button and with its first button otherwise. Non-modal boxes are only recorded.
class BoxWatcher : public QObject {
public:
    BoxWatcher() {
        connect(&timer_, &QTimer::timeout, this, &BoxWatcher::Look);
        timer_.start(10);
    }

    void answer(QMessageBox::StandardButton button) { answers_ << Answer{button, {}}; }
    // The same, running first just before the press (the box is still open).
    void answer(QMessageBox::StandardButton button, std::function<void()> first) {
        answers_ << Answer{button, std::move(first)};
    }
    const QList<SeenBox> &seen() const { return seen_; }
    QStringList texts() const {
        QStringList texts;
        for (const SeenBox &box : seen_) texts << box.text;
        return texts;
    }
    // "title | text" of each box seen.
    QStringList titledTexts() const {
        QStringList texts;
        for (const SeenBox &box : seen_) texts << box.title + " | " + box.text;
        return texts;
    }

private:
    static bool Widened(QMessageBox *box) {
        auto *grid = qobject_cast<QGridLayout *>(box->layout());
        for (int i = 0; grid && i < grid->count(); ++i) {
            QSpacerItem *spacer = grid->itemAt(i)->spacerItem();
            if (spacer && spacer->sizeHint() == QSize(200, 80)) return true;
        }
        return false;
    }

    void Look() {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (!box || !box->isVisible() || handled_.contains(box)) continue;
            handled_ << box;
            SeenBox seen;
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.textFormat = box->textFormat();
            seen.modal = box->isModal();
            seen.hasParent = box->parentWidget() != nullptr;
            seen.widened = Widened(box);
            seen.buttons = box->standardButtons();
            if (box->defaultButton())
                seen.defaultButton = box->standardButton(box->defaultButton());
            seen_ << seen;
            if (!seen.modal) continue;
            QAbstractButton *press = nullptr;
            if (!answers_.isEmpty()) {
                const Answer next = answers_.takeFirst();
                press = box->button(next.button);
                if (press && next.first) next.first();
            }
            if (!press && !box->buttons().isEmpty()) press = box->buttons().first();
            if (press) QTimer::singleShot(0, press, &QAbstractButton::click);
        }
        // A box object may be reused at the same address after it is gone.
        for (auto it = handled_.begin(); it != handled_.end();)
            it = (*it && (*it)->isVisible()) ? std::next(it) : handled_.erase(it);
    }

    struct Answer {
        QMessageBox::StandardButton button;
        std::function<void()> first;
    };

    QTimer timer_;
    QList<Answer> answers_;
    QList<SeenBox> seen_;
    QList<QPointer<QMessageBox>> handled_;
};
