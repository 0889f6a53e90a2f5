// Wear figures, health texts and the lifespan rule, shared by the health page, the
// health files and the recorder.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "blocks.h"

class QDateTime;

// Erase cycles a drive of the maker's families is rated for.
constexpr int kRatedEraseCycles = 3000;

struct WearFigures {
    uint64_t powerOnHours = 0;
    uint64_t powerCycles = 0;
    uint64_t erase = 0;  // E, at most 2^32 - 1
    double health = 0;   // H in percent; below zero past the rated count; may be undefined
};

// Firmware revision (IDENTIFY words 23-26, cut at the first zero byte); "" without a block.
QString FirmwareRevision(const IdentifyData *identify);

// The figures by the firmware family's attributes; all zero without a block.
WearFigures GetWearFigures(const SMARTData *smart, const QString &firmwareRevision);

// A health that is not a finite number (0 / 0, or E / 0 for the Silicon Motion family)
// has no value to show, store or compare.
bool IsHealthDefined(double health);

// General notation, six significant digits, sign kept ("66.6667", "-3.33333"); the
// recorder's history rows and alert lines. "" when undefined.
QString HealthNumberText(double health);
// What the page shows: "0" below zero, else HealthNumberText; kUndefinedHealthText when undefined.
QString HealthPageText(double health);
extern const char kUndefinedHealthText[];
// Colour band of a health: strictly above 80, 60, 40, 20; "#c12000" otherwise and when undefined.
const char *HealthColour(double health);
// Bar value: integer part, 0 below zero and when undefined.
int HealthBarValue(double health);

// Erase-count increase since the baseline, in 64 bits: E minus the baseline read as a
// decimal integer (text that is not one counts as 0), saturated at the int64 range.
int64_t EraseIncrease(uint64_t erase, const QString &baselineErase);
// Lifespan in days: 3000 for an increase of 0 or less, else 3000 / increase.
int LifespanDays(int64_t increase);

// One history row ended by a line feed (the file's header line is kHistoryHeader,
// files/plainfile.h).
QByteArray HistoryRow(const QDateTime &when, const QString &health, const QString &erase);
