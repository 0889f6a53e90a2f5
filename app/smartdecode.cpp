/*
 * Picks an attribute table from a drive's firmware revision and SMART data, then turns one row of
 * that table into the page's eight cell texts. ChooseAttributeTable returns a table straight from
 * the firmware family. For the Silicon Motion family it reads the controller name out of the data
 * block instead. The table's kind then tells DecodeAttributeRow how to reach a row's raw value:
 * through GetSMARTValue at an entry offset, or through BlockValue at a plain block position.
 * IdentifyValueText formats one IDENTIFY field for the identify table.
 */
#include "smartdecode.h"

#include <QByteArray>
#include <QDebug>

#include "drivereads.h"
#include "driverules.h"

namespace {

constexpr int kControllerNameMax = 10;
constexpr unsigned char kAttrAverageErase = 0xA7;
constexpr unsigned char kAttrRemainLife = 0xA9;
constexpr int kRawOffset = 5;         // first raw byte of an attribute entry
constexpr int kNormalizedOffset = 3;  // current normalized value
constexpr int kThresholdOffset = 1;   // threshold byte of a threshold entry

// The table fields are text; text that is not a decimal number gives 0, as QByteArray::toInt does
// on failure.
int DecimalField(const char *text) {
    return QByteArray(text).toInt();
}

// Hex text, kept to its low byte: "A9" gives 0xA9, "1A9" also gives 0xA9, and text that does not
// parse gives 0.
unsigned char AttributeId(const char *text) {
    return static_cast<unsigned char>(QByteArray(text).toUInt(nullptr, 16) & 0xFF);
}

// Little-endian bytes of the data block; a range reaching outside the block reads as 0.
uint64_t BlockValue(const SMARTData &data, int position, int count) {
    // More than 8 bytes would not fit in the 64-bit result, so such a count is refused along with
    // any range that runs past the block.
    if (position < 0 || count < 0 || count > 8 ||
        position + count > static_cast<int>(sizeof(SMARTData)))
        return 0;
    uint64_t value = 0;
    // Walks from the highest byte down, shifting each into the low end. For example, bytes 0x34
    // then 0x12 at the position give 0x1234.
    for (int k = count - 1; k >= 0; --k) value = (value << 8) | data.bytes()[position + k];
    return value;
}

AttributeTable Table(const SMARTAttributeRow *rows, int count, AttributeTableKind kind) {
    AttributeTable t;
    t.rows = rows;
    t.count = count;
    t.kind = kind;
    return t;
}

}  // namespace

// Reads at most kControllerNameMax bytes, so p needs 10 readable bytes unless a zero byte comes
// earlier. Each byte becomes the character with that code.
QString ReadSMIController(const unsigned char *p) {
    QString name;
    for (int k = 0; k < kControllerNameMax && p[k] != 0; ++k) name.append(QChar(p[k]));
    return name;
}

AttributeTable ChooseAttributeTable(const QString &firmware, const SMARTData &data) {
    using K = AttributeTableKind;
    // The Phison families return at once. SiliconMotion leaves the switch and is told apart by its
    // controller name.
    switch (GetFirmwareFamily(firmware)) {
        case FirmwareFamily::S8F:
            return Table(PhisonS8, MAX_PhisonS8, K::Phison);
        case FirmwareFamily::S9F:
            return Table(PhisonS9, MAX_PhisonS9, K::Phison);
        case FirmwareFamily::SAF:
            return Table(PhisonS10, MAX_PhisonS10, K::Phison);
        case FirmwareFamily::SBF:
            // The extended S11 table is used when either the one-byte raw of kAttrRemainLife or
            // the four-byte raw of kAttrAverageErase is nonzero. When both read 0, the plain S11
            // table is used.
            if (GetSMARTValue(data, kAttrRemainLife, kRawOffset, 1) != 0 ||
                GetSMARTValue(data, kAttrAverageErase, kRawOffset, 4) != 0)
                return Table(PhisonS11Ex, MAX_PhisonS11Ex, K::Phison);
            return Table(PhisonS11, MAX_PhisonS11, K::Phison);
        case FirmwareFamily::SiliconMotion:
            break;
    }
    // The names are compared exactly and case-sensitively, so "SMI" matches only a name that is
    // those three characters and nothing more.
    const QString controller = ReadSMIController(data.bytes() + kSmiControllerOffset);
    if (controller == QLatin1String("SMI2246XT"))
        return Table(SMI2246XT, MAX_SMI2246XT, K::SiliconMotion);
    if (controller == QLatin1String("SM2246")) return Table(SM2246, MAX_SM2246, K::SiliconMotion);
    if (controller == QLatin1String("SMI2244LT"))
        return Table(SMI2244, MAX_SMI2244, K::SiliconMotion);
    if (controller == QLatin1String("SMI")) return Table(SMI2232AD, MAX_SMI2232AD, K::BlockBytes);
    if (controller.isEmpty())
        qDebug().noquote() << "New Controller";
    else
        qDebug().noquote() << QStringLiteral("New SMI Controller ") + controller;
    // A default table has null rows and count 0; Refrash checks rows and stops there.
    return AttributeTable();
}

QStringList DecodeAttributeRow(const AttributeTable &table, int i, const SMARTData &data,
                               const SMARTThreshold *thresholds) {
    // i is not checked; it must lie in [0, table.count).
    const SMARTAttributeRow &row = table.rows[i];
    const unsigned char id = AttributeId(row.id);
    uint64_t raw = 0;
    switch (table.kind) {
        case AttributeTableKind::Phison:
            raw = GetSMARTValue(data, id, DecimalField(row.start) + 1, DecimalField(row.width));
            break;
        case AttributeTableKind::SiliconMotion:
            raw = GetSMARTValue(data, id, kRawOffset, DecimalField(row.width));
            break;
        case AttributeTableKind::BlockBytes:
            // For BlockBytes, the row's width field gives the block position and its start field
            // gives the byte count.
            raw = BlockValue(data, DecimalField(row.width), DecimalField(row.start));
            break;
    }
    // Without a threshold block, every row's threshold is 0.
    const uint64_t threshold = thresholds ? GetSMARTValue(*thresholds, id, kThresholdOffset, 1) : 0;
    const QLatin1Char zero('0');
    // The fifth cell is the normalized byte at offset 3 and Status is always "OK". The last two
    // cells are the raw value zero-padded to 8 digits, in decimal and in hex: raw 300 gives
    // "00000300" and "0000012c". rightJustified does not cut a longer number.
    return {QString::fromLatin1(row.id),
            QString::fromLatin1(row.name),
            QString::number(threshold),
            QString::number(raw),
            QString::number(GetSMARTValue(data, id, kNormalizedOffset, 1)),
            QStringLiteral("OK"),
            QString::number(raw).rightJustified(8, zero),
            QString::number(raw, 16).rightJustified(8, zero)};
}

QString IdentifyValueText(const IdentifyData &identify, const IdentifyWordRow &row) {
    const int word = DecimalField(row.firstWord);
    const int words = DecimalField(row.wordCount);
    const unsigned char *field = identify.field(word);
    if (word == identify::kSerialWord || word == identify::kFirmwareWord ||
        word == identify::kModelWord)
        return PrintIdentify(field, words, 0);
    // Every field other than serial, firmware and model goes through mode 1 with a "0x" prefix in
    // front.
    return QStringLiteral("0x") + PrintIdentify(field, words, 1);
}
