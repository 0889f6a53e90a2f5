// What the recorder works on: owned copies of what the pages show, handed over by the
// GUI thread. Texts are copies, never pointers into a page.
#pragma once

#include <QDate>
#include <QString>

struct RecorderSettings {
    QString DevicePath;     // the selected drive; "" when none is listed
    QString HealthCsvPath;  // the health page's history file
    QDate BaselineDate;     // may be null
    QString BaselineErase;  // "" while no baseline is known
    bool RecordingOn = false;
    bool AlertsOn = false;
    bool CelsiusUnit = true;
    QString AboveText;
    QString UnderText;
    QString CapacityText;
    QString HealthText;
    QString LifeYearText;
    QString LifeDayText;
    QString RefreshText;      // travels along; the sampling period does not follow it
    QString RefreshUnitText;  // likewise
    // The drive whose secure-erase commands still run; "" for none. It is not sampled.
    QString ErasingDevicePath;
};
