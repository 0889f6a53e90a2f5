/*
 * Builds a white cover the size of the page, with a centred red notice, and attaches a
 * KeyboardCover that watches it. When the overlay is shown, the cover records each page widget's
 * focus policy, outside the overlay itself, and sets it to NoFocus; when the overlay is hidden,
 * those policies are restored. The widgets are held through QPointer, so any deleted in the
 * meantime are skipped when restoring.
 */
#include "notservedoverlay.h"

#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QPair>
#include <QPalette>
#include <QPointer>
#include <QVector>
#include <QWidget>

namespace {

const char kNotice[] = "This function is only valid for Tandel disk.";
const char kNoticeColour[] = "#C12000";

// Takes the focus from the page's controls while the overlay is shown, and gives it
// back when it is hidden, however either happens.
class KeyboardCover : public QObject {
public:
    KeyboardCover(QWidget *overlay, QWidget *page)
        : QObject(overlay), overlay_(overlay), page_(page) {
        // The cover is a child of the overlay, so it is deleted with the overlay.
        overlay->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == overlay_) {
            // ShowToParent and HideToParent arrive whether the overlay is shown through show(),
            // hide() or setVisible().
            if (event->type() == QEvent::ShowToParent) Cover();
            if (event->type() == QEvent::HideToParent) Uncover();
        }
        // Returning false lets the event continue to the overlay unchanged.
        return false;
    }

private:
    void Cover() {
        // Restoring first means a second show does not record NoFocus as a widget's own policy.
        Uncover();
        for (QWidget *w : page_->findChildren<QWidget *>()) {
            // The overlay and its children keep their focus policies.
            if (w == overlay_ || overlay_->isAncestorOf(w)) continue;
            saved_.append({w, w->focusPolicy()});
            w->setFocusPolicy(Qt::NoFocus);
            if (w->hasFocus()) w->clearFocus();
        }
    }
    void Uncover() {
        for (const auto &entry : saved_)
            if (entry.first) entry.first->setFocusPolicy(entry.second);
        saved_.clear();
    }

    QWidget *overlay_;
    QWidget *page_;
    QVector<QPair<QPointer<QWidget>, Qt::FocusPolicy>> saved_;
};

}  // namespace

QWidget *MakeNotServedOverlay(QWidget *page) {
    auto *overlay = new QWidget(page);
    // The overlay takes the page's size at creation and does not follow later resizes.
    overlay->setFixedSize(page->size());
    overlay->setStyleSheet(QStringLiteral("Background-color:white;"));
    overlay->move(0, 0);
    auto *notice = new QLabel(QString::fromLatin1(kNotice), overlay);
    notice->setFont(QFont(QStringLiteral("Arial Regular"), 12, 45));
    notice->adjustSize();
    // The notice is centred horizontally, 10 from the top.
    notice->move((overlay->width() - notice->width()) / 2, 10);
    QPalette palette = notice->palette();
    palette.setBrush(QPalette::All, notice->foregroundRole(), QColor(kNoticeColour));
    notice->setPalette(palette);
    new KeyboardCover(overlay, page);
    // It starts hidden; the first show is the one that covers the page's focus.
    overlay->hide();
    return overlay;
}
