// The hdparm command lines of the secure erase, the frozen rule, the temporary password,
// the frozen check and the erase's time limits. No widgets here.
#pragma once

#include <QString>

#include "externalcommand.h"

// Every command runs as a program found on PATH, without a shell. The labels, which
// reports show, name the hdparm operation and the drive, never the password. hdparm is
// the program the security commands run: "hdparm", or the path FindHdparm gives.
ExternalCommand FrozenCheckCommand(const QString &devicePath);
ExternalCommand SetPasswordCommand(const QString &password, const QString &devicePath,
                                   const QString &hdparm = QStringLiteral("hdparm"));
// Always through the timing command, which is handed hdparm as it is.
ExternalCommand SecurityEraseCommand(const QString &password, const QString &devicePath,
                                     const QString &hdparm = QStringLiteral("hdparm"));
// Removes the temporary password again after a failed erase.
ExternalCommand SecurityDisableCommand(const QString &password, const QString &devicePath,
                                       const QString &hdparm = QStringLiteral("hdparm"));

// The absolute path of the hdparm found first in the absolute folders of PATH, so that
// "time", which would search PATH itself, runs the very program the other steps run;
// "hdparm" when there is none.
QString FindHdparm();

// The line "hdparm -I" writes for a drive that is not frozen.
extern const char kNotFrozenMarker[];
// The marker anywhere in the report, case-sensitive.
bool ReportsNotFrozen(const QString &report);

// Four letters, A-Z and a-z, from the system's secure random source.
QString DrawErasePassword();

// The frozen check's report: "hdparm -I" on the drive, waited for up to the command
// limit. An empty path runs nothing and gives an empty report.
QString RunFrozenCheck(const QString &devicePath);

// The secure erase's time limits. Tests shorten them; the program keeps the defaults.
struct EraseTimings {
    int commandLimitMs = kCommandLimitMs;  // frozen check, set password, unlock
    int pauseMs = 1000;          // between the set-password and the erase command
};
const EraseTimings &CurrentEraseTimings();
void SetEraseTimings(const EraseTimings &timings);
