/*
 * Programs a given fake drive with fixed identity text, two identify words, eight SMART attributes
 * and thresholds for two of them, then returns the same drive so a caller can keep chaining
 * setters.
 */
#include "drivefixtures.h"

FakeDrive &ProgramExtendedDrive(FakeDrive &drive) {
    return drive.model(QStringLiteral("ZPK512GBS3 SATA SSD"))
        .serial(QStringLiteral("A1B2C3D4E5F6"))
        .firmware(QStringLiteral("SBFM61.3"))
        .identifyWord(0, 0x0040)
        .identifyWord(129, 0xABCD)
        .attribute(0x09, 100, 100, 1234)
        .attribute(0x0C, 100, 100, 56)
        .attribute(0xA1, 100, 100, 120)
        .attribute(0xA3, 100, 100, 12)
        .attribute(0xA5, 99, 99, 35)
        .attribute(0xA7, 99, 99, 21)
        .attribute(0xC2, 100, 100, 0x0000'003C'0014'0021ull)
        .attribute(0xF1, 100, 100, 123456789012ull)
        .threshold(0xA1, 10)
        .threshold(0xA5, 5);
}
