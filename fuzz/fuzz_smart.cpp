// SMART decoding over drive-shaped data and threshold blocks: every row of each of the
// nine attribute tables, the choice of table, the controller name, single values and the
// wear figures with the lifespan they lead to.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "drivereads.h"
#include "fuzzinput.h"
#include "fuzzpage.h"
#include "healthrules.h"
#include "smartdecode.h"
#include "smartmenu.h"
#include "smarttables.h"

namespace {

// The count is held through a pointer, so its value is read when the table is used, not when
// kTables is initialised.
struct Table {
    const SMARTAttributeRow *rows;
    const int *count;
    AttributeTableKind kind;
};
const Table kTables[] = {
    {PhisonS8, &MAX_PhisonS8, AttributeTableKind::Phison},
    {PhisonS9, &MAX_PhisonS9, AttributeTableKind::Phison},
    {PhisonS10, &MAX_PhisonS10, AttributeTableKind::Phison},
    {PhisonS11, &MAX_PhisonS11, AttributeTableKind::Phison},
    {PhisonS11Ex, &MAX_PhisonS11Ex, AttributeTableKind::Phison},
    {SMI2246XT, &MAX_SMI2246XT, AttributeTableKind::SiliconMotion},
    {SM2246, &MAX_SM2246, AttributeTableKind::SiliconMotion},
    {SMI2244, &MAX_SMI2244, AttributeTableKind::SiliconMotion},
    {SMI2232AD, &MAX_SMI2232AD, AttributeTableKind::BlockBytes},
};

// The page, for its own copies of the helpers; built once.
SMARTMenu *gPage = nullptr;

// The text must parse as unsigned in the given base and must not begin with a sign.
bool IsDigits(const QString &text, int base) {
    bool ok = false;
    text.toULongLong(&ok, base);
    return ok && !text.startsWith(QLatin1Char('-')) && !text.startsWith(QLatin1Char('+'));
}

// The row checks are: cells 2 and 4 are decimals up to 255, and cell 5 reads OK. Cells 6 and 7
// restate cell 3's value in at least eight decimal digits and at least eight lowercase hex digits.
// For example, a cell 3 of 300 passes with 00000300 and 0000012c.
void CheckRow(const QStringList &cells) {
    FUZZ_CHECK(cells.size() == 8);
    FUZZ_CHECK(cells[2].toUInt() <= 255 && IsDigits(cells[2], 10));
    FUZZ_CHECK(IsDigits(cells[3], 10));
    FUZZ_CHECK(cells[4].toUInt() <= 255 && IsDigits(cells[4], 10));
    FUZZ_CHECK(cells[5] == QLatin1String("OK"));
    FUZZ_CHECK(cells[6].size() >= 8 && IsDigits(cells[6], 10));
    FUZZ_CHECK(cells[6].toULongLong() == cells[3].toULongLong());
    FUZZ_CHECK(cells[7].size() >= 8 && IsDigits(cells[7], 16) && cells[7] == cells[7].toLower());
    FUZZ_CHECK(cells[7].toULongLong(nullptr, 16) == cells[3].toULongLong());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    gPage = new SMARTMenu(FuzzPageContainer(argc, argv));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput in(data, size);
    // Both blocks sit on the heap at their exact size, so a read past either end is caught.
    auto smart = std::make_unique<SMARTData>();
    auto thresholds = std::make_unique<SMARTThreshold>();
    in.bytes(smart->bytes(), sizeof *smart);
    in.bytes(thresholds->bytes(), sizeof *thresholds);
    // The firmware words as the page decodes them, zero bytes kept.
    unsigned char firmwareWords[8];
    in.bytes(firmwareWords, sizeof firmwareWords);
    // Eight bytes are four words. Mode 0 keeps zero bytes, so the firmware text may hold them.
    const QString firmware = PrintIdentify(firmwareWords, 4, 0);
    // An odd byte passes no thresholds, so decoding without a threshold block is also exercised.
    const bool withThresholds = (in.byte() & 1) == 0;
    const SMARTThreshold *t = withThresholds ? thresholds.get() : nullptr;

    // Every row of every table is decoded, whether or not the firmware would choose that table.
    for (const Table &table : kTables) {
        AttributeTable decoded;
        decoded.rows = table.rows;
        decoded.count = *table.count;
        decoded.kind = table.kind;
        for (int i = 0; i < decoded.count; ++i) CheckRow(DecodeAttributeRow(decoded, i, *smart, t));
    }

    const AttributeTable chosen = ChooseAttributeTable(firmware, *smart);
    // A null row pointer means no table was chosen. Otherwise the choice must match one entry of
    // kTables exactly: rows, count and kind.
    if (chosen.rows) {
        bool known = false;
        for (const Table &table : kTables)
            known = known || (chosen.rows == table.rows && chosen.count == *table.count &&
                              chosen.kind == table.kind);
        FUZZ_CHECK(known);
        for (int i = 0; i < chosen.count; ++i) CheckRow(DecodeAttributeRow(chosen, i, *smart, t));
    }

    // The controller name wherever ten bytes fit in the block, byte 400 included.
    const int at = in.word() % (int(sizeof *smart) - 10 + 1);
    // The offset is bounded so that ten bytes always fit inside the block. Both the fixed offset
    // and the fuzzed one are read.
    for (const int offset : {kSmiControllerOffset, at}) {
        unsigned char *p = smart->bytes() + offset;
        const QString name = gPage->GetSMIController(p);
        // The page's own copy must agree with the free helper at every offset.
        FUZZ_CHECK(name == ReadSMIController(p));
        FUZZ_CHECK(name.size() <= 10 && !name.contains(QChar(0)));
    }

    // Single values with any offset and width the callers might pass.
    const unsigned char id = in.byte();
    const int offset = in.int32();
    // Offset and width are any signed 32-bit values, negative ones included.
    const int width = in.int32();
    const uint64_t value = GetSMARTValue(*smart, id, offset, width);
    FUZZ_CHECK(value == gPage->GetSMARTValue(smart->bytes(), id, offset, width));
    // A width of zero or less yields 0, and a one-byte width never exceeds a byte.
    if (width <= 0) FUZZ_CHECK(value == 0);
    if (width == 1) FUZZ_CHECK(value <= 0xFF);
    FUZZ_CHECK(GetSMARTValue(*thresholds, id, 1, 1) <= 0xFF);

    const WearFigures wear = GetWearFigures(smart.get(), firmware);
    FUZZ_CHECK(wear.erase <= 0xFFFFFFFFu);
    // Health is either undefined or at most 100, and its bar value is kept between 0 and 100.
    FUZZ_CHECK(!IsHealthDefined(wear.health) || wear.health <= 100.0);
    const int bar = HealthBarValue(wear.health);
    FUZZ_CHECK(bar >= 0 && bar <= 100);
    FUZZ_CHECK(!HealthPageText(wear.health).isEmpty());
    HealthColour(wear.health);
    HealthNumberText(wear.health);
    // The baseline text comes from a file in the working directory.
    const QString baseline = QString::fromLatin1(reinterpret_cast<const char *>(in.rest()),
                                                 int(in.restSize() < 64 ? in.restSize() : 64));
    // The baseline is at most 64 bytes of the remaining input read as Latin-1. Whatever it holds,
    // the lifespan stays between 0 and the rated erase cycles.
    const int days = LifespanDays(EraseIncrease(wear.erase, baseline));
    FUZZ_CHECK(days >= 0 && days <= kRatedEraseCycles);
    return 0;
}
