/*
 * Builds the fixed set of commands that read board, BIOS, processor, memory and PCI details, and
 * turns their outputs into the six row strings of the system-details page. The command list is a
 * function-local static built once, and its order must match MachineCommandIndex, because
 * MachineRowValues reads the outputs by those positions. A second static holds the commands
 * started at launch until TakeMachineCommands moves them out. After that, each later take starts a
 * fresh set. The text rules tolerate missing input: an absent output reads as an empty string and
 * yields empty or zero fields.
 */
#include "machinedetails.h"

#include "commandrunner.h"

namespace {

const char kSataMarker[] = "SATA controller: ";
const int kProcessorLabelLength = 13;  // "model name", a tab and ": "

// bash -c lets one line use a pipe, as the processor command does.
ExternalCommand Shell(const QString &line) {
    return {QStringLiteral("bash"), {QStringLiteral("-c"), line}};
}

ExternalCommand DmiFile(const char *name) {
    return Shell(QStringLiteral("cat /sys/devices/virtual/dmi/id/") + QLatin1String(name));
}

// awk prints the second field of each matching line, so "MemTotal:  16318480 kB" yields "16318480"
// followed by a newline.
ExternalCommand MemInfo(const char *key) {
    return {QStringLiteral("awk"),
            {QStringLiteral("/%1/ { print $2 }").arg(QLatin1String(key)),
             QStringLiteral("/proc/meminfo")}};
}

QString LessLastCharacter(QString text) {
    text.chop(1);
    return text;
}

// Decimal figure with white space around it; anything else reads as 0.
qint64 Figure(const QString &text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

QString Megabytes(qint64 mb) {
    return QStringLiteral("%1 MB").arg(mb);
}

}  // namespace

const QVector<ExternalCommand> &MachineCommands() {
    static const QVector<ExternalCommand> commands{
        DmiFile("board_vendor"),
        DmiFile("board_name"),
        DmiFile("board_version"),
        DmiFile("bios_vendor"),
        DmiFile("bios_version"),
        DmiFile("bios_date"),
        Shell(QStringLiteral("cat /proc/cpuinfo | grep 'model name' | uniq")),
        MemInfo("MemTotal"),
        MemInfo("MemFree"),
        Shell(QStringLiteral("lspci")),
    };
    return commands;
}

std::unique_ptr<PendingOutputs> StartMachineCommands() {
    return std::make_unique<PendingOutputs>(MachineCommands());
}

namespace {

// A function-local static: nothing is stored until the first launch start or take.
std::unique_ptr<PendingOutputs> &StartedAtLaunch() {
    static std::unique_ptr<PendingOutputs> started;
    return started;
}

}  // namespace

void StartMachineCommandsAtLaunch() {
    StartedAtLaunch() = StartMachineCommands();
}

std::unique_ptr<PendingOutputs> TakeMachineCommands() {
    // Moving out leaves the static empty, so only the first call gets the launch set; later calls
    // start new commands.
    if (StartedAtLaunch()) return std::move(StartedAtLaunch());
    return StartMachineCommands();
}

QStringList RunMachineCommands() {
    return CommandRunner().RunTogether(MachineCommands());
}

QString MotherboardText(const QString &vendor, const QString &name, const QString &version) {
    return QStringLiteral("Manufacturer: ") + vendor + QStringLiteral("Model: ") + name +
           QStringLiteral("Version: ") + LessLastCharacter(version);
}

QString BiosText(const QString &vendor, const QString &version, const QString &date) {
    return QStringLiteral("Brand: ") + vendor + QStringLiteral("Version: ") + version +
           QStringLiteral("Date: ") + LessLastCharacter(date);
}

QString ProcessorText(const QString &modelNameLines) {
    // A final newline would show as a second line, cut to an ellipsis in one-line rows.
    QString text = modelNameLines.mid(kProcessorLabelLength);
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    return text;
}

QString MemoryText(const QString &totalKiB, const QString &freeKiB) {
    const qint64 total = Figure(totalKiB);
    const qint64 free = Figure(freeKiB);
    // Wide enough that no pair of 64-bit figures overflows the difference.
    const __int128 usedKiB = static_cast<__int128>(total) - free;
    // With MemTotal 16318480 and MemFree 1024000 this gives "15936 MB / 14936 MB"; integer
    // division drops the remainders.
    return Megabytes(total / 1024) + QStringLiteral(" / ") +
           Megabytes(static_cast<qint64>(usedKiB / 1024));
}

QString SataControllerText(const QString &pciListing) {
    const int p = pciListing.indexOf(QLatin1String(kSataMarker));
    if (p < 0) return QString();
    // sizeof counts the terminating NUL, so start lands just past the 17-character marker:
    // "00:1f.2 SATA controller: ABC AHCI\n" yields "ABC AHCI".
    const int start = p + int(sizeof kSataMarker) - 1;
    const int end = pciListing.indexOf(QLatin1Char('\n'), p);
    return end < 0 ? pciListing.mid(start) : pciListing.mid(start, end - start);
}

QStringList MachineRowValues(const QStringList &outputs, const QString &osName) {
    // value() returns an empty string for a missing position, so a short output list gives empty
    // rows and "0 MB / 0 MB" rather than an error.
    const auto out = [&outputs](MachineCommandIndex i) { return outputs.value(i); };
    return {
        MotherboardText(out(kBoardVendorCommand), out(kBoardNameCommand),
                        out(kBoardVersionCommand)),
        BiosText(out(kBiosVendorCommand), out(kBiosVersionCommand), out(kBiosDateCommand)),
        ProcessorText(out(kProcessorCommand)),
        osName,
        MemoryText(out(kMemTotalCommand), out(kMemFreeCommand)),
        SataControllerText(out(kPciListingCommand)),
    };
}
