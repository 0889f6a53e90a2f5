/*
 * Checks how SMART data is decoded: which attribute table is chosen from firmware text, attribute
 * raw bytes and the controller name, and how one table row becomes eight display cells. Helpers
 * build a zeroed SMARTData block and fill chosen entry slots, raw bytes or controller bytes. Each
 * test then calls ChooseAttributeTable, ReadSMIController or DecodeAttributeRow and compares the
 * result with hand-worked values. TableName turns a chosen table pointer back into a name, so rows
 * of data can name their expected table as plain text.
 */
#include <QtTest>
#include <cstring>

#include "smartdecode.h"
#include "smarttables.h"

namespace {

// The entry slot `slot` of a data block, holding attribute id.
SMARTAttributeEntry &Entry(SMARTData &data, int slot, unsigned char id) {
    // Only the id is set; the caller fills the rest of the same entry through the returned
    // reference.
    SMARTAttributeEntry &e = data.entries[slot];
    e.attr_id = id;
    return e;
}

void SetRaw(SMARTAttributeEntry &e, uint64_t raw) {
    // Stores the low six bytes little-endian and drops anything above 48 bits; for example
    // 0x00020005 gives raw[0] = 0x05 and raw[2] = 0x02.
    for (int k = 0; k < 6; ++k) e.raw[k] = static_cast<unsigned char>(raw >> (8 * k));
}

// Entry bytes from 5 on (raw bytes, then the entry's last byte).
void SetEntryBytesFrom5(SMARTAttributeEntry &e, const QByteArray &bytes) {
    // Byte offsets inside the entry struct are used here, so the cases can give the raw bytes and
    // the byte after them as one run; the cases pass at most seven bytes, ending at entry byte 11.
    unsigned char *entry = reinterpret_cast<unsigned char *>(&e);
    std::memcpy(entry + 5, bytes.constData(), bytes.size());
}

void SetController(SMARTData &data, const QByteArray &name) {
    // No zero is written after the name; the block is zero-initialized by the callers, so a
    // shorter name is followed by zeros.
    std::memcpy(data.bytes() + kSmiControllerOffset, name.constData(), name.size());
}

// Maps a table pointer back to its name for QCOMPARE; a null pointer gives an empty string, which
// matches the empty "table" column of rows where no table is chosen.
QString TableName(const SMARTAttributeRow *rows) {
    static const struct {
        const SMARTAttributeRow *rows;
        const char *name;
    } kNames[] = {{PhisonS8, "PhisonS8"},   {PhisonS9, "PhisonS9"},       {PhisonS10, "PhisonS10"},
                  {PhisonS11, "PhisonS11"}, {PhisonS11Ex, "PhisonS11Ex"}, {SMI2246XT, "SMI2246XT"},
                  {SM2246, "SM2246"},       {SMI2244, "SMI2244"},         {SMI2232AD, "SMI2232AD"}};
    for (const auto &n : kNames)
        if (n.rows == rows) return QString::fromLatin1(n.name);
    // A non-null pointer missing from the list gives "?", which no case expects, so such a pointer
    // fails the comparison.
    return rows ? QStringLiteral("?") : QString();
}

// The Phison kind is set here so the rawValue list can mix Phison tables with brace-built Silicon
// Motion ones.
AttributeTable Phison(const SMARTAttributeRow *rows, int count) {
    AttributeTable t;
    t.rows = rows;
    t.count = count;
    t.kind = AttributeTableKind::Phison;
    return t;
}

}  // namespace

class TestSmartDecode : public QObject {
    Q_OBJECT

private slots:
    // The firmware text decides first; the A7 and A9 raw values only split SBF between PhisonS11
    // and PhisonS11Ex, and the controller name is used when no firmware rule matches. An empty
    // table means none is chosen, and the message column then holds the expected debug line.
    void chooseTable_data() {
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<qulonglong>("rawA7");
        QTest::addColumn<qulonglong>("rawA9");
        QTest::addColumn<QByteArray>("controller");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("message");

        const QByteArray none;
        QTest::newRow("S8F in the middle") << "12S8F345" << 0ull << 0ull << none << "PhisonS8"
                                           << "";
        // Both SAF and S9F appear here and PhisonS9 is expected, so the S9F rule is tried before
        // the SAF rule.
        QTest::newRow("SAF and S9F: rule order") << "SAFS9F  " << 0ull << 0ull << none << "PhisonS9"
                                                 << "";
        QTest::newRow("SAF") << "SAFM01.0" << 0ull << 0ull << none << "PhisonS10"
                             << "";
        QTest::newRow("SBF, A7 and A9 zero") << "SBFM61.3" << 0ull << 0ull << none << "PhisonS11"
                                             << "";
        QTest::newRow("SBF, A7 set") << "SBFM61.3" << 5ull << 0ull << none << "PhisonS11Ex"
                                     << "";
        QTest::newRow("SBF, A9 set") << "SBFM61.3" << 0ull << 1ull << none << "PhisonS11Ex"
                                     << "";
        // Only 4 bytes of A7 and 1 byte of A9 count.
        QTest::newRow("SBF, A7 above 4 bytes")
            << "SBFM61.3" << (1ull << 32) << 0ull << none << "PhisonS11"
            << "";
        // 0x100 has a zero low byte, so A9 counts as zero and the plain PhisonS11 table is kept.
        QTest::newRow("SBF, A9 above 1 byte")
            << "SBFM61.3" << 0ull << 0x100ull << none << "PhisonS11"
            << "";
        // The controller name would pick SMI2244, but the S9F firmware rule is applied first.
        QTest::newRow("firmware wins over controller")
            << "S9F     " << 0ull << 0ull << QByteArray("SMI2244LT") << "PhisonS9"
            << "";
        QTest::newRow("SMI2246XT")
            << "Q0707A  " << 0ull << 0ull << QByteArray("SMI2246XT") << "SMI2246XT"
            << "";
        QTest::newRow("SM2246") << "Q0707A  " << 0ull << 0ull << QByteArray("SM2246") << "SM2246"
                                << "";
        QTest::newRow("SMI2244LT")
            << "Q0707A  " << 0ull << 0ull << QByteArray("SMI2244LT") << "SMI2244"
            << "";
        // An empty firmware string matches no firmware rule, so the bare name "SMI" chooses
        // SMI2232AD.
        QTest::newRow("SMI") << "" << 0ull << 0ull << QByteArray("SMI") << "SMI2232AD"
                             << "";
        // Without the LT suffix no controller rule matches; the decoder logs the name instead of
        // choosing a table.
        QTest::newRow("SMI2244 without LT")
            << "Q0707A  " << 0ull << 0ull << QByteArray("SMI2244") << ""
            << "New SMI Controller SMI2244";
        // The lower-case rows show that both firmware and controller matching are case-sensitive.
        QTest::newRow("lower-case smi") << "Q0707A  " << 0ull << 0ull << QByteArray("smi") << ""
                                        << "New SMI Controller smi";
        QTest::newRow("lower-case sbf")
            << "sbf     " << 0ull << 0ull << QByteArray("smi2244lt") << ""
            << "New SMI Controller smi2244lt";
        // The name is eleven bytes with no zero after it, and the message shows only the first
        // ten, so the reader stops at ten bytes.
        QTest::newRow("ten bytes, no zero")
            << "Q0707A  " << 0ull << 0ull << QByteArray("SMI2246XTZQ") << ""
            << "New SMI Controller SMI2246XTZ";
        // With no controller bytes the message leaves out the name altogether.
        QTest::newRow("empty name") << "Q0707A  " << 0ull << 0ull << none << ""
                                    << "New Controller";
    }
    void chooseTable() {
        QFETCH(QString, firmware);
        QFETCH(qulonglong, rawA7);
        QFETCH(qulonglong, rawA9);
        QFETCH(QByteArray, controller);
        QFETCH(QString, table);
        QFETCH(QString, message);

        SMARTData data{};
        // An attribute 09 entry fills slot 0, so A7 and A9 are placed in slots 1 and 2.
        SetRaw(Entry(data, 0, 0x09), 1234);
        SetRaw(Entry(data, 1, 0xA7), rawA7);
        SetRaw(Entry(data, 2, 0xA9), rawA9);
        SetController(data, controller);
        // QTest fails the case if an ignored message is never emitted, so this also checks that
        // the debug line appears.
        if (!message.isEmpty()) QTest::ignoreMessage(QtDebugMsg, qPrintable(message));

        const AttributeTable chosen = ChooseAttributeTable(firmware, data);
        QCOMPARE(TableName(chosen.rows), table);
        // Checks separately that a chosen table is never returned with null rows and that no table
        // is returned with rows.
        QCOMPARE(chosen.rows == nullptr, table.isEmpty());
    }

    void controllerNameIsLatin1() {
        const unsigned char bytes[] = {'S', 0xC9, 'M', 0, 'X'};
        // 0xC9 is read as one Latin-1 character, and reading stops at the zero byte, so the
        // trailing 'X' is dropped.
        QCOMPARE(ReadSMIController(bytes), QString::fromLatin1("S\xC9M"));
    }

    // Each case: table, row, entry bytes from byte 5 of the row's attribute; Value, Raw Hex.
    void rawValue_data() {
        // tableIndex picks from the kTables list in rawValue: 0 PhisonS8, 1 PhisonS9, 2 PhisonS10,
        // 3 PhisonS11, 5 SMI2246XT, 6 SM2246, 7 SMI2244.
        QTest::addColumn<int>("tableIndex");
        QTest::addColumn<int>("row");
        QTest::addColumn<QByteArray>("entryBytes");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("rawData");
        QTest::addColumn<QString>("rawHex");

        // The raw hex cell of these rows has no zero padding, so 0x07060504030201 prints as
        // thirteen digits.
        const QByteArray seven("\x01\x02\x03\x04\x05\x06\x07", 7);
        // 0x07060504030201 = 1976943448883713: bytes 5 to 11, the last byte included.
        QTest::newRow("PhisonS8 F1, width 7") << 0 << 9 << seven << "1976943448883713"
                                              << "1976943448883713"
                                              << "7060504030201";
        QTest::newRow("PhisonS9 F1, width 7") << 1 << 12 << seven << "1976943448883713"
                                              << "1976943448883713"
                                              << "7060504030201";
        QTest::newRow("PhisonS10 F1, width 7") << 2 << 12 << seven << "1976943448883713"
                                               << "1976943448883713"
                                               << "7060504030201";
        QTest::newRow("SMI2246XT F2, width 7") << 5 << 18 << seven << "1976943448883713"
                                               << "1976943448883713"
                                               << "7060504030201";
        QTest::newRow("SM2246 F1, width 7") << 6 << 25 << seven << "1976943448883713"
                                            << "1976943448883713"
                                            << "7060504030201";
        QTest::newRow("SMI2244 F2, width 7") << 7 << 19 << seven << "1976943448883713"
                                             << "1976943448883713"
                                             << "7060504030201";
        // Three little-endian 16-bit pairs at entry bytes 5, 7 and 9: 0x001E = 30, 0x000A = 10 and
        // 0x003C = 60. Rows 8 to 10 each read one pair; raw data is decimal padded to eight digits
        // and raw hex is padded to eight hex digits.
        const QByteArray temps("\x1E\x00\x0A\x00\x3C\x00", 6);
        QTest::newRow("PhisonS10 C2 current") << 2 << 8 << temps << "30"
                                              << "00000030"
                                              << "0000001e";
        QTest::newRow("PhisonS10 C2 lowest") << 2 << 9 << temps << "10"
                                             << "00000010"
                                             << "0000000a";
        QTest::newRow("PhisonS10 C2 highest") << 2 << 10 << temps << "60"
                                              << "00000060"
                                              << "0000003c";
        // PhisonS8 "01": one byte at entry byte 7.
        QTest::newRow("PhisonS8 ECC, start 6")
            << 0 << 0 << QByteArray("\x11\x22\x33\x44", 4) << "51"
            << "00000051"
            << "00000033";
        // 123456789012 = 0x1CBE991A14, wider than 8 digits: kept whole.
        QTest::newRow("above 99999999")
            << 3 << 1 << QByteArray("\x14\x1A\x99\xBE\x1C\x00", 6) << "123456789012"
            << "123456789012"
            << "1cbe991a14";
        // SMI tables ignore the start column: value from entry byte 5.
        QTest::newRow("SMI2244 09, 2 bytes") << 7 << 2 << QByteArray("\x34\x12\xFF", 3) << "4660"
                                             << "00004660"
                                             << "00001234";
    }
    void rawValue() {
        // The order of this list must match the tableIndex values used by rawValue_data.
        static const AttributeTable kTables[] = {
            Phison(PhisonS8, MAX_PhisonS8),
            Phison(PhisonS9, MAX_PhisonS9),
            Phison(PhisonS10, MAX_PhisonS10),
            Phison(PhisonS11, MAX_PhisonS11),
            Phison(PhisonS11Ex, MAX_PhisonS11Ex),
            {SMI2246XT, MAX_SMI2246XT, AttributeTableKind::SiliconMotion},
            {SM2246, MAX_SM2246, AttributeTableKind::SiliconMotion},
            {SMI2244, MAX_SMI2244, AttributeTableKind::SiliconMotion},
        };
        QFETCH(int, tableIndex);
        QFETCH(int, row);
        QFETCH(QByteArray, entryBytes);
        QFETCH(QString, value);
        QFETCH(QString, rawData);
        QFETCH(QString, rawHex);

        const AttributeTable &table = kTables[tableIndex];
        // The row's id text is parsed as hex, so the entry is placed under the same id the table
        // looks for.
        const unsigned char id =
            static_cast<unsigned char>(QByteArray(table.rows[row].id).toUInt(nullptr, 16));
        SMARTData data{};
        // Slot 0 is filled with 0xEE raw and vendor bytes; if the decoder read the wrong entry,
        // 0xEE bytes would show in the cells.
        Entry(data, 0, 0x01);  // a neighbour that must not leak in
        std::memset(&data.entries[0].raw, 0xEE, 6);
        data.entries[0].vendor = 0xEE;
        SetEntryBytesFrom5(Entry(data, 3, id), entryBytes);
        // When the row under test is attribute 01, the neighbour is renamed to 02 so the lookup
        // finds slot 3 and not the 0xEE entry.
        if (id == 0x01) data.entries[0].attr_id = 0x02;

        const QStringList cells = DecodeAttributeRow(table, row, data, nullptr);
        // The cells are ID, Attribute, Threshold, Value, Worst, Status, Raw Data and Raw Hex;
        // index 3 is the value taken from the raw bytes.
        QCOMPARE(cells.size(), 8);
        QCOMPARE(cells[3], value);
        QCOMPARE(cells[6], rawData);
        QCOMPARE(cells[7], rawHex);
    }

    void wholeRow() {
        SMARTData data{};
        // The entry sits in slot 4 and its threshold in slot 7, so thresholds are matched by
        // attribute id and not by slot.
        SMARTAttributeEntry &e = Entry(data, 4, 0xAD);
        e.value = 97;
        e.worst = 88;
        SetRaw(e, 0x00020005);  // max 5, average 2
        SMARTThreshold thresholds{};
        thresholds.entries[7].attr_id = 0xAD;
        thresholds.entries[7].threshold = 10;
        const AttributeTable table = Phison(PhisonS10, MAX_PhisonS10);

        // Row 5 reads the low two raw bytes (5) and row 6 the next two (2) from the same 0xAD
        // entry.
        QCOMPARE(
            DecodeAttributeRow(table, 5, data, &thresholds),
            QStringList({"AD", "max erase count", "10", "5", "97", "OK", "00000005", "00000005"}));
        QCOMPARE(DecodeAttributeRow(table, 6, data, &thresholds),
                 QStringList(
                     {"AD", "average erase count", "10", "2", "97", "OK", "00000002", "00000002"}));
        // No threshold block: "0", as for an attribute that the block does not hold.
        QCOMPARE(DecodeAttributeRow(table, 5, data, nullptr)[2], QStringLiteral("0"));
        // An attribute the drive does not report.
        QCOMPARE(DecodeAttributeRow(table, 0, data, &thresholds),
                 QStringList({"01", "ECC error", "0", "0", "0", "OK", "00000000", "00000000"}));
    }

    void blockBytesRows() {
        SMARTData data{};
        const QByteArray tail("\x78\x56\x34\x12", 4);
        // BlockBytes rows read fixed block offsets instead of attribute entries; 78 56 34 12 read
        // little-endian is 0x12345678 = 305419896.
        std::memcpy(data.bytes() + 407, tail.constData(), 4);  // row 14: 4 bytes at 407
        // Two bytes at 115 read little-endian: 0x0102 = 258.
        data.bytes()[115] = 0x02;                              // row 0: 2 bytes at 115
        data.bytes()[116] = 0x01;
        const AttributeTable table{SMI2232AD, MAX_SMI2232AD, AttributeTableKind::BlockBytes};

        QCOMPARE(DecodeAttributeRow(table, 14, data, nullptr),
                 QStringList(
                     {"15", "Erase count", "0", "305419896", "0", "OK", "305419896", "12345678"}));
        QCOMPARE(DecodeAttributeRow(table, 0, data, nullptr)[3], QStringLiteral("258"));
    }
};

// No QApplication is created, so the decode tests use no widgets.
QTEST_APPLESS_MAIN(TestSmartDecode)
#include "test_smartdecode.moc"
