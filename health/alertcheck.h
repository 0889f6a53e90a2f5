// The recorder's alert checks: limits of the tools page against one sample's reading.
#pragma once

#include <QString>
#include <cstdint>

#include "recordersettings.h"

// What one sample found, as the checks see it.
struct SampleReading {
    bool identifyRead = false;     // the IDENTIFY block came back
    bool smartRead = false;        // the SMART data block came back
    int temperature = 0;           // in the settings' unit
    double health = 0;             // may be undefined (not finite)
    uint64_t freeCapacityKiB = 0;  // 0: not known, the capacity check is skipped
    bool ownBaseline = false;      // a baseline is set and belongs to this drive
    int64_t increase = 0;          // erase count minus the baseline, when ownBaseline

    // Both blocks came back: the figures are the drive's own.
    bool readable() const { return identifyRead && smartRead; }
};

// The line that stands for the temperature, health and life checks when a read
// failed; it names the block or blocks that did not come back. Empty when both did.
QString UnreadableAlertLine(const SampleReading &reading);

// Attribute 194's first raw byte in the chosen unit; Fahrenheit truncated toward zero.
int TemperatureInUnit(int celsius, bool celsiusUnit);

// A limit text as a C-locale decimal number; 0 when it is not one.
double LimitValue(const QString &text);

// S: LifeYearText x 365 + LifeDayText, each a decimal integer, 0 when empty or not
// an integer; saturated at the int64 range.
int64_t LifeLimitDays(const RecorderSettings &settings);

struct AlertCheck {
    QString text;              // every line that fired, in the order of the checks
    bool lifeChecked = false;  // the life check ran: the lifespan labels should follow
};
AlertCheck CheckAlerts(const RecorderSettings &settings, const SampleReading &reading);
