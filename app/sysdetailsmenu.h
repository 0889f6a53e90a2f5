// The system-details page: the machine's board, BIOS, processor, OS, memory and
// SATA controller, then one row per drive that answers IDENTIFY.
#pragma once

#include <QString>

class PendingOutputs;
class QTableWidget;
class QWidget;

class SysDetailsMenu {
public:
    // Builds the page into parent (the 760 x 445 container, which owns the widgets)
    // and fills the machine rows; returns once every command has ended or timed out.
    // The commands are those of started (StartMachineCommands) when given, so that
    // they can run while the rest of the window is built; else it starts them itself.
    explicit SysDetailsMenu(QWidget *parent, PendingOutputs *started = nullptr);
    // One page per window; its widgets belong to the parent.
    SysDetailsMenu(const SysDetailsMenu &) = delete;
    SysDetailsMenu &operator=(const SysDetailsMenu &) = delete;

    // Replaces the drive rows with the drives listed now.
    void Refrash();
    QString PrintIdentify(unsigned char *buf, int nwords);

    QTableWidget *InfoTable;
};
