// Decoding of the S.M.A.R.T. page's rows: no widgets, so tests call it directly.
#pragma once

#include <QString>
#include <QStringList>

#include "blocks.h"
#include "smarttables.h"

// Where a table's rows find their value.
enum class AttributeTableKind {
    Phison,         // width bytes from entry byte start + 1
    SiliconMotion,  // width bytes from entry byte 5
    BlockBytes,     // SMI2232AD: byte count bytes at a byte position of the data block
};

struct AttributeTable {
    const SMARTAttributeRow *rows = nullptr;  // null: no table for this drive
    int count = 0;
    AttributeTableKind kind = AttributeTableKind::Phison;
};

// The controller name at p: up to 10 Latin-1 bytes, ending before the first zero byte.
QString ReadSMIController(const unsigned char *p);

// The attribute table for a firmware revision and the drive's SMART data. An unknown
// Silicon Motion controller gives no table and a debug message.
AttributeTable ChooseAttributeTable(const QString &firmware, const SMARTData &data);

// The eight cell texts of row i: ID, Attribute, Threshold, Value, Worst, Status, Raw Data,
// Raw Hex. Without a threshold block the Threshold cell reads "0".
QStringList DecodeAttributeRow(const AttributeTable &table, int i, const SMARTData &data,
                               const SMARTThreshold *thresholds);

// The value text of an IDENTIFY field: characters for serial, firmware and model, else "0x"
// and hex words.
QString IdentifyValueText(const IdentifyData &identify, const IdentifyWordRow &row);
