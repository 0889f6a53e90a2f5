// The main window's form: only the central widget, which paints the background.
#pragma once

#include <QMainWindow>
#include <QWidget>

class Ui_MainWindow {
public:
    QWidget *centralWidget = nullptr;

    void setupUi(QMainWindow *window) {
        if (window->objectName().isEmpty()) window->setObjectName("MainWindow");
        centralWidget = new QWidget(window);
        centralWidget->setObjectName("centralWidget");
        window->setCentralWidget(centralWidget);
        window->setWindowTitle("MainWindow");
    }
};
