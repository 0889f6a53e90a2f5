// The machine rows of the system-details page from captured command outputs.
#include <QtTest>

#include "machinedetails.h"

namespace {

// /proc/cpuinfo of a four-core machine through "grep 'model name' | uniq".
const char kOneProcessor[] = "model name\t: AMD Ryzen 5 3600 6-Core Processor\n";
// Two sockets with different parts: uniq keeps one line for each run of equal lines.
const char kTwoProcessors[] =
    "model name\t: Intel(R) Xeon(R) CPU E5-2620 v4 @ 2.10GHz\n"
    "model name\t: Intel(R) Xeon(R) CPU E5-2630 v4 @ 2.20GHz\n";

// A PCI device listing with one "slot class: description" line per device; two of the lines carry
// the SATA controller marker, so the tests can tell which one is taken.
const char kPciListing[] =
    "00:00.0 Host bridge: Intel Corporation 8th Gen Core Processor Host Bridge (rev 07)\n"
    "00:02.0 VGA compatible controller: Intel Corporation UHD Graphics 630 (Desktop)\n"
    "00:14.0 USB controller: Intel Corporation Cannon Lake PCH USB 3.1 xHCI Host Controller "
    "(rev 10)\n"
    "00:17.0 SATA controller: Intel Corporation Cannon Lake PCH SATA AHCI Controller (rev 10)\n"
    "00:1f.3 Audio device: Intel Corporation Cannon Lake PCH cAVS (rev 10)\n"
    "03:00.0 SATA controller: ASMedia Technology Inc. ASM1062 Serial ATA Controller (rev 02)\n";

}  // namespace

// Only plain text functions are exercised: each check feeds captured command output into one of
// them and compares the exact resulting string.
class TestMachineDetails : public QObject {
    Q_OBJECT

private slots:
    // Raw command output bytes against the text they become: kept up to the first zero byte and
    // read as UTF-8.
    void outputText_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("text");
        QTest::newRow("newline kept")
            << QByteArray("ASUSTeK COMPUTER INC.\n") << "ASUSTeK COMPUTER INC.\n";
        // The explicit length of 15 keeps the embedded zero byte in the QByteArray; without it the
        // literal would end at the zero and the cut would never be tested.
        QTest::newRow("cut at zero byte") << QByteArray("Default\0string\n", 15) << "Default";
        // A zero byte at index 0 gives an empty string even though bytes follow it.
        QTest::newRow("zero byte first") << QByteArray("\0abc", 4) << "";
        // The two octal bytes form one UTF-8 sequence and must come out as the single character
        // 0xDC, not as two Latin-1 characters.
        QTest::newRow("UTF-8") << QByteArray("Gigabyte \303\234ber\n")
                               << QString("Gigabyte ") + QChar(0xDC) + "ber\n";
        QTest::newRow("nothing") << QByteArray() << "";
    }
    // QFETCH declares locals named after the columns, so names and types must match the addColumn
    // calls in the _data slot.
    void outputText() {
        QFETCH(QByteArray, output);
        QFETCH(QString, text);
        QCOMPARE(CommandOutputText(output), text);
    }

    // Each list holds three raw file contents in argument order; the line breaks between rows come
    // from the values' own trailing newlines, and the last value loses its newline.
    void motherboardAndBios_data() {
        QTest::addColumn<QStringList>("board");
        QTest::addColumn<QStringList>("bios");
        QTest::addColumn<QString>("boardText");
        QTest::addColumn<QString>("biosText");
        QTest::newRow("DMI files")
            << QStringList{"Micro-Star International Co., Ltd.\n", "B450 TOMAHAWK (MS-7C02)\n",
                           "1.0\n"}
            << QStringList{"American Megatrends Inc.\n", "1.C0\n", "01/15/2019\n"}
            << "Manufacturer: Micro-Star International Co., Ltd.\nModel: B450 TOMAHAWK "
               "(MS-7C02)\nVersion: 1.0"
            << "Brand: American Megatrends Inc.\nVersion: 1.C0\nDate: 01/15/2019";
        // The date is cut by its own length alone, whatever came before it.
        QTest::newRow("long version, full date")
            << QStringList{"V\n", "N\n", "Rev 1.23 (engineering sample, do not ship)\n"}
            << QStringList{"B\n", "F.12 Build 20190115 rev A\n", "01/15/2019\n"}
            << "Manufacturer: V\nModel: N\nVersion: Rev 1.23 (engineering sample, do not ship)"
            << "Brand: B\nVersion: F.12 Build 20190115 rev A\nDate: 01/15/2019";
        // With empty values the labels run together, separated only by their own trailing space,
        // since no newline is added between them.
        QTest::newRow("no DMI files") << QStringList{"", "", ""} << QStringList{"", "", ""}
                                      << "Manufacturer: Model: Version: "
                                      << "Brand: Version: Date: ";
    }
    // Indexing board[0..2] and bios[0..2] requires every row to supply exactly three entries.
    void motherboardAndBios() {
        QFETCH(QStringList, board);
        QFETCH(QStringList, bios);
        QFETCH(QString, boardText);
        QFETCH(QString, biosText);
        QCOMPARE(MotherboardText(board[0], board[1], board[2]), boardText);
        QCOMPARE(BiosText(bios[0], bios[1], bios[2]), biosText);
    }

    // The "model name\t: " label is removed once, from the front only.
    void processor_data() {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QString>("text");
        QTest::newRow("one model") << kOneProcessor << "AMD Ryzen 5 3600 6-Core Processor";
        // Only the leading label and the final newline go; the second line stays whole, label
        // included, so two models show as two lines.
        QTest::newRow("two models") << kTwoProcessors
                                    << "Intel(R) Xeon(R) CPU E5-2620 v4 @ 2.10GHz\n"
                                       "model name\t: Intel(R) Xeon(R) CPU E5-2630 v4 @ 2.20GHz";
        // Without a trailing newline nothing is chopped from the end.
        QTest::newRow("cut short, no newline") << "model name\t: AMD Ryz"
                                               << "AMD Ryz";
        QTest::newRow("no listing") << ""
                                    << "";
        // Seven characters, fewer than the thirteen of the label, give an empty result rather than
        // a partial cut.
        QTest::newRow("shorter than the label") << "model n"
                                                << "";
    }
    void processor() {
        QFETCH(QString, listing);
        QFETCH(QString, text);
        QCOMPARE(ProcessorText(listing), text);
    }

    // The text is total/1024 and (total - free)/1024, each truncated toward zero.
    void memory_data() {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("free");
        QTest::addColumn<QString>("text");
        // 16336784 / 1024 = 15953.9 shows as 15953; 16336784 - 9816104 = 6520680, and 6520680 /
        // 1024 = 6367.9 shows as 6367.
        QTest::newRow("16 GB machine") << "16336784\n"
                                       << "9816104\n"
                                       << "15953 MB / 6367 MB";
        // 2047 / 1024 and (2047 - 1) / 1024 are both just under 2, and both truncate to 1.
        QTest::newRow("truncated, not rounded") << "2047\n"
                                                << "1\n"
                                                << "1 MB / 1 MB";
        QTest::newRow("white space around") << "  2048 \n"
                                            << "\t1024\n"
                                            << "2 MB / 1 MB";
        QTest::newRow("no figures") << ""
                                    << ""
                                    << "0 MB / 0 MB";
        QTest::newRow("not numbers") << "abc\n"
                                     << "12kB\n"
                                     << "0 MB / 0 MB";
        // Free above total is not clamped: 1024 - 4096 = -3072, and -3072 / 1024 = -3.
        QTest::newRow("free above total") << "1024\n"
                                          << "4096\n"
                                          << "1 MB / -3 MB";
        // 0 - 1023 = -1023; truncation toward zero gives 0, not the -1 that flooring would give.
        QTest::newRow("toward zero") << "0\n"
                                     << "1023\n"
                                     << "0 MB / 0 MB";
        // The total gives (2^63 - 1) / 1024 = 2^53 - 1; the difference of the extremes is 2^64 -
        // 1, so the subtraction must not wrap, and / 1024 it gives 2^54 - 1.
        QTest::newRow("extreme figures") << "9223372036854775807"
                                         << "-9223372036854775808"
                                         << "9007199254740991 MB / 18014398509481983 MB";
        // A total that does not fit in 64 bits reads as 0, the same as text that is not a number.
        QTest::newRow("past 64 bits") << "99999999999999999999"
                                      << "0"
                                      << "0 MB / 0 MB";
    }
    void memory() {
        QFETCH(QString, total);
        QFETCH(QString, free);
        QFETCH(QString, text);
        QCOMPARE(MemoryText(total, free), text);
    }

    // The expected text is the description after the first "SATA controller: " marker, up to the
    // end of its line.
    void sataController_data() {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QString>("text");
        // Both SATA lines of kPciListing match; only the earlier one is returned.
        QTest::newRow("first of two")
            << kPciListing << "Intel Corporation Cannon Lake PCH SATA AHCI Controller (rev 10)";
        QTest::newRow("last line without newline")
            << "00:1f.2 SATA controller: Virtual AHCI (rev 02)"
            << "Virtual AHCI (rev 02)";
        // An empty description after the marker gives an empty row, not the newline.
        QTest::newRow("nothing after the marker") << "00:1f.2 SATA controller: \n"
                                                  << "";
        // Without the marker there is nothing to show, not a cut of some other line.
        QTest::newRow("no SATA controller")
            << "00:00.0 Host bridge: Intel Corporation Device 0d57\n"
               "00:01.1 IDE interface: Intel Corporation 82371SB PIIX3 IDE [Natoma/Triton II]\n"
            << "";
        QTest::newRow("no listing") << ""
                                    << "";
    }
    void sataController() {
        QFETCH(QString, listing);
        QFETCH(QString, text);
        QCOMPARE(SataControllerText(listing), text);
    }

    // The outputs must come in command order: three board files, three BIOS files, the processor
    // listing, total and free memory, then the PCI listing.
    void rowsInOrder() {
        QStringList outputs;
        outputs << "Board Maker\n"
                << "Board\n"
                << "1.0\n"
                << "BIOS Maker\n"
                << "2.3\n"
                << "01/15/2019\n"
                << kOneProcessor << "2048\n"
                << "1024\n"
                << kPciListing;
        // If the command count changes, this list must change with it before the row check means
        // anything.
        QCOMPARE(outputs.size(), int(kMachineCommandCount));
        // The system name is not one of the command outputs; it is passed separately and lands as
        // the fourth row, between processor and memory.
        const QStringList rows = MachineRowValues(outputs, "Debian GNU/Linux 12 (bookworm)");
        QCOMPARE(rows, (QStringList{
                           "Manufacturer: Board Maker\nModel: Board\nVersion: 1.0",
                           "Brand: BIOS Maker\nVersion: 2.3\nDate: 01/15/2019",
                           "AMD Ryzen 5 3600 6-Core Processor",
                           "Debian GNU/Linux 12 (bookworm)",
                           "2 MB / 1 MB",
                           "Intel Corporation Cannon Lake PCH SATA AHCI Controller (rev 10)",
                       }));
        // kMachineRows must stay equal to the six rows built from these outputs.
        QCOMPARE(rows.size(), kMachineRows);
    }
};

// No test touches widgets, so the application-less main is enough.
QTEST_APPLESS_MAIN(TestMachineDetails)
#include "test_machinedetails.moc"
