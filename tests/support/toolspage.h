// The tools page in a container of the real page's size, reached by the main window's
// slots through gTools, and a watcher that answers the alert boxes they raise.
#pragma once

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QMetaObject>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <memory>

#include "mainwindow.h"
#include "toolsmenu.h"

// The name Refrash gives the settings file of a drive with this model and serial.
inline QString ToolsIniName(const QString &model, const QString &serial) {
    return "./" + model.leftJustified(40) + "_" + serial.leftJustified(20) + "_tools.ini";
}

inline QByteArray ReadFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteFile(const QString &path, const QByteArray &content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

struct ToolsPage {
    ToolsPage() : container(new QWidget) {
        container->setFixedSize(760, 445);
        menu.reset(new ToolsMenu(container.get()));
        gTools = menu.get();
    }
    ~ToolsPage() { gTools = nullptr; }

    // Runs a main-window slot without arguments, as its button would.
    void slot(const char *name) { QVERIFY2(QMetaObject::invokeMethod(&window, name), name); }
    bool covered() const { return !menu->NotSupportedOverlay->isHidden(); }

    std::unique_ptr<QWidget> container;
    std::unique_ptr<ToolsMenu> menu;
    MainWindow window;
};

// Closes every message box that opens while it lives, noting "title | text".
class BoxWatcher : public QObject {
public:
    BoxWatcher() {
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) return;
            seen << box->windowTitle() + " | " + box->text();
            box->done(0);
        });
        timer_.start(10);
    }

    QStringList seen;

private:
    QTimer timer_;
};
