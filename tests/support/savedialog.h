// Answers the program's modal dialogs from a test: the save dialog and the boxes it raises.
#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class QWidget;

// Runs action on the next modal widget of type T once it is up (polled from the event loop).
// The poll is returned: delete it to stop waiting.
template <typename T>
QTimer *OnNextModal(std::function<void(T *)> action) {
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (T *modal = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start(10);
    return timer;
}

// What the save dialog showed.
struct DialogSeen {
    bool shown = false;
    QString title, directory, selectedFile;
    QStringList filters;
    QString selectedFilter;
    bool modalToWindow = false;
};

// Answers the next save dialog: an empty fileName cancels it; confirmReplace answers Yes
// to the box that asks before an existing file is replaced.
QTimer *AnswerSaveDialog(const QString &fileName, DialogSeen *seen, QWidget *window,
                         bool confirmReplace = false);
