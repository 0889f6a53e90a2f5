/*
 * Checks the static tables in smarttables. It verifies each table's row count, that every row's
 * text fields are filled in, and that byte ranges stay inside a SMART attribute entry or the data
 * block. It also checks that the Identify rows cover words 0 to 255 in order with no gaps.
 */
#include <QtTest>

#include "smarttables.h"

namespace {

// count is the table's MAX_ constant and expected is the fixed number it must equal.
struct NamedTable {
    const char *name;
    const SMARTAttributeRow *rows;
    int count;
    int expected;
    bool entryRows;  // IDs name attribute entries (not SMI2232AD)
};

const NamedTable kTables[] = {
    {"PhisonS8", PhisonS8, MAX_PhisonS8, 10, true},
    {"PhisonS9", PhisonS9, MAX_PhisonS9, 13, true},
    {"PhisonS10", PhisonS10, MAX_PhisonS10, 13, true},
    {"PhisonS11", PhisonS11, MAX_PhisonS11, 13, true},
    {"PhisonS11Ex", PhisonS11Ex, MAX_PhisonS11Ex, 19, true},
    {"SMI2246XT", SMI2246XT, MAX_SMI2246XT, 19, true},
    {"SM2246", SM2246, MAX_SM2246, 27, true},
    {"SMI2244", SMI2244, MAX_SMI2244, 20, true},
    {"SMI2232AD", SMI2232AD, MAX_SMI2232AD, 15, false},
};

bool IsPhison(const NamedTable &t) {
    return QByteArray(t.name).startsWith("Phison");
}

}  // namespace

class TestSmartTables : public QObject {
    Q_OBJECT

private slots:
    void rowCounts() {
        for (const NamedTable &t : kTables) QVERIFY2(t.count == t.expected, t.name);
        QCOMPARE(MAX_Identify, 95);
    }

    // Every text is present; the last row of each table is a complete row.
    void rowsAreComplete() {
        for (const NamedTable &t : kTables) {
            for (int i = 0; i < t.count; ++i) {
                const SMARTAttributeRow &r = t.rows[i];
                QVERIFY2(r.id && r.name && r.width && r.start, t.name);
                QVERIFY2(QByteArray(r.id).size() == 2 && QByteArray(r.name).size() > 0, t.name);
                // Start text is empty only in entry tables that IsPhison does not accept; those
                // rows read from byte 5.
                QCOMPARE(QByteArray(r.start).isEmpty(), !IsPhison(t) && t.entryRows);
            }
        }
    }

    void attributeRowsStayInsideTheirEntry() {
        int highest = 0;
        for (const NamedTable &t : kTables) {
            if (!t.entryRows) continue;
            for (int i = 0; i < t.count; ++i) {
                const SMARTAttributeRow &r = t.rows[i];
                bool ok = false;
                QByteArray(r.id).toUInt(&ok, 16);
                QVERIFY2(ok, r.id);
                const int width = QByteArray(r.width).toInt();
                // For IsPhison tables the value begins one byte after start; for example, start
                // "4" with width "2" gives bytes 5 to 6.
                const int first = IsPhison(t) ? QByteArray(r.start).toInt() + 1 : 5;
                const int last = first + width - 1;
                // No row reads the ID, flags or normalized values as its value.
                QVERIFY2(width >= 1 && first >= 5 && last <= 11,
                         qPrintable(QStringLiteral("%1 row %2").arg(t.name).arg(i)));
                highest = qMax(highest, last);
            }
        }
        // At least one row must end at byte 11, the last byte an entry allows.
        QCOMPARE(highest, 11);
    }

    void blockRowsStayInsideTheDataBlock() {
        // SMI2232AD rows reuse width as a byte position and start as a byte count; for example,
        // position 115 with count 4 ends at 119, within 512. Their IDs run "01", "02" and so on.
        for (int i = 0; i < MAX_SMI2232AD; ++i) {
            const int position = QByteArray(SMI2232AD[i].width).toInt();
            const int count = QByteArray(SMI2232AD[i].start).toInt();
            QVERIFY(count == 1 || count == 2 || count == 4);
            QVERIFY(position >= 115 && position + count <= 512);
            QCOMPARE(QByteArray(SMI2232AD[i].id), QByteArray::number(i + 1).rightJustified(2, '0'));
        }
    }

    void identifyRowsTileAllWords() {
        int next = 0;
        for (int r = 0; r < MAX_Identify; ++r) {
            // Each row must start where the previous one ended, so the word counts add up to
            // exactly 256.
            QCOMPARE(QByteArray(pIdentifyAA[r].firstWord).toInt(), next);
            const int count = QByteArray(pIdentifyAA[r].wordCount).toInt();
            QVERIFY(count > 0);
            next += count;
        }
        QCOMPARE(next, 256);
    }

    void labelsWithUnusualBlanks() {
        // These labels keep their odd blanks byte for byte, because rowOfLabel matches labels
        // exactly.
        QCOMPARE(QByteArray(pIdentifyAA[3].label), QByteArray("Word 3:  Word 3: Obsolete"));
        QCOMPARE(QByteArray(pIdentifyAA[94].label),
                 QByteArray(" Word 255: Integrity Word-Checksum"));
    }
};

// No widgets are involved, so no application object is created.
QTEST_APPLESS_MAIN(TestSmartTables)
#include "test_smarttables.moc"
