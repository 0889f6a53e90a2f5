// The machine rows of the system-details page: the commands that read them and the
// rules that turn their outputs into row values. No widgets here.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

#include "commandrunner.h"

// Positions in MachineCommands() and in the list of their outputs.
enum MachineCommandIndex {
    kBoardVendorCommand,
    kBoardNameCommand,
    kBoardVersionCommand,
    kBiosVendorCommand,
    kBiosVersionCommand,
    kBiosDateCommand,
    kProcessorCommand,
    kMemTotalCommand,
    kMemFreeCommand,
    kPciListingCommand,
    kMachineCommandCount
};

// The ten commands, in the order they run.
const QVector<ExternalCommand> &MachineCommands();
// Starts them side by side, their outputs to be taken later (PendingOutputs::Take).
std::unique_ptr<PendingOutputs> StartMachineCommands();
// main() starts them first, before the application object: the process is small then,
// so they start fast, and they run while the display connection and the window are
// made. The window takes them with TakeMachineCommands.
void StartMachineCommandsAtLaunch();
// Those started at launch, once; else, as when a test builds the window, new ones.
std::unique_ptr<PendingOutputs> TakeMachineCommands();
// Runs them side by side through CommandRunner; their outputs, in order.
QStringList RunMachineCommands();

// Each field keeps its own newline; the last one loses its final character.
QString MotherboardText(const QString &vendor, const QString &name, const QString &version);
QString BiosText(const QString &vendor, const QString &version, const QString &date);
// The "model name" lines less the first one's 13-character label and the final newline.
QString ProcessorText(const QString &modelNameLines);
// Total and used MB from the MemTotal and MemFree figures in KiB.
QString MemoryText(const QString &totalKiB, const QString &freeKiB);
// The rest of the first "SATA controller: " line; empty when there is none.
QString SataControllerText(const QString &pciListing);

constexpr int kMachineRows = 6;
// Values of rows 0 to 5 from the outputs of MachineCommands(), in order, and the OS name.
QStringList MachineRowValues(const QStringList &outputs, const QString &osName);
