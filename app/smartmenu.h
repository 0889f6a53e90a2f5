// The S.M.A.R.T. page: attribute table, IDENTIFY table and the notice for other drives.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <cstdint>

class QLabel;
class QPushButton;
class QTableWidget;
class QWidget;

class SMARTMenu {
public:
    // parent must already have its final size: buttons and overlay are placed from it.
    explicit SMARTMenu(QWidget *parent);
    // One page per window; its widgets belong to the parent.
    SMARTMenu(const SMARTMenu &) = delete;
    SMARTMenu &operator=(const SMARTMenu &) = delete;

    // Fills both tables for the drive at path, or covers the page for other drives.
    void Refrash(char *path);
    QString GetSMIController(unsigned char *p);
    QString PrintIdentify(unsigned char *buf, int nwords, int mode);
    uint64_t GetSMARTValue(unsigned char *buf, unsigned char id, int offset, int width);
    void SetWordFont(QLabel *label, QFont font, QColor color);

    QTableWidget *IdentifyTable;
    QTableWidget *SMARTTable;
    QWidget *NotSupportedOverlay;
    QPushButton *SMARTExportButton;
    QPushButton *IdentifyExportButton;
};
