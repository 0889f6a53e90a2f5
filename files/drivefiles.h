// Names of a drive's own files in the working directory, built from its IDENTIFY
// model and serial fields.
#pragma once

#include <QString>

#include "blocks.h"

// A drive field made fit for a file name: "/" and zero bytes become "_", so that no
// field can leave the working directory or cut the name short. Everything else stays.
QString SafeNamePart(QString field);

struct HealthFileNames {
    QString history;  // "./" + model + "_" + serial + "_Health.csv"
    QString ini;      // "./" + model + "_" + serial + "_Health.ini"
};
// Model and serial cut at their first zero byte, blanks kept; "./__Health.*" without a block.
HealthFileNames GetHealthFileNames(const IdentifyData *identify);

// "./" + model + "_" + serial + "_tools.ini" from the whole 40- and 20-character fields,
// blanks kept; empty without a block.
QString GetToolsIniPath(const IdentifyData *identify);
