// Writes the fuzz targets' seed inputs into <folder>/<target>/: the drives, blocks,
// completions and settings files that the tests program, in each target's input layout.
#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>
#include <cstring>

#include "ata.h"
#include "completion.h"
#include "drivefixtures.h"
#include "fakedrive.h"

namespace {

// Output root, set once by main from its only argument before any seed writer runs; every Write
// builds its folder under it.
QString gOut;

// Makes <gOut>/<target> and names the file by the SHA-1 of its bytes, so two writers that produce
// the same input end on one file. A failed open or short write prints the path and exits with
// status 1, and the seed groups after it are not written.
void Write(const char *target, const QByteArray &input) {
    const QString dir = gOut + '/' + QLatin1String(target);
    QDir().mkpath(dir);
    const QString name = QCryptographicHash::hash(input, QCryptographicHash::Sha1).toHex();
    QFile file(dir + '/' + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(input) != input.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
}

// Copies n bytes from p as they lie in memory; callers pass sizeof of a struct or 512 for a whole
// block.
QByteArray Bytes(const void *p, int n) {
    return QByteArray(static_cast<const char *>(p), n);
}

// Copies v in host byte order, e.g. Int32(1) gives the bytes 01 00 00 00 on a little-endian host.
QByteArray Int32(int32_t v) {
    return Bytes(&v, sizeof v);  // little-endian, as FuzzInput reads it
}

// --- identify: the block, then a field probe (first word, word count, mode).
void IdentifySeeds() {
    // Each row fills the model, serial and firmware texts. The rows include dots and slashes, an
    // empty serial and firmware, and a leading blank.
    struct Drive {
        const char *model, *serial, *firmware;
    };
    const Drive drives[] = {
        {"ZPK0512GB", "AA000123", "S9FM02.1"},
        {"ZPK512GBS3 SATA SSD", "A1B2C3D4E5F6", "SBFM61.3"},
        {"ZPK0512GB-A1234567", "AA01BB02", "SAFM01.0"},
        {"../../etc/ZPK", "a/b", "S8F01"},
        {"ZPL0256", "SN", "Q0707A"},
        {"OTHER SSD", "", ""},
        {" ZPK leading blank", "S1", "S9F"},
    };
    for (const Drive &d : drives) {
        FakeDrive drive("unused");
        drive.model(d.model).serial(d.serial).firmware(d.firmware);
        // These word values are the same on every row, so the rows differ only in their text
        // fields.
        drive.identifyWord(0, 0x0040).identifyWord(76, 0x010E).identifyWord(80, 0x07F0);
        drive.identifyWord(129, 0xABCD);
        const QByteArray block = Bytes(drive.identify.bytes, 512);
        // Each block goes out twice with a different probe: here 20 words (0x14) from word 27
        // (0x1b) in mode 0, and next 31 words from word 129 in mode 1.
        Write("identify", block + QByteArray("\x1b\x14") + Int32(0));
        Write("identify", block + QByteArray("\x81\x1f") + Int32(1));
    }
    // A zero byte inside the model; fields with no padding at all.
    FakeDrive zero("unused");
    zero.model("ZPK12").serial("S1").identifyWord(28, 0x0041);
    // Probes 10 words from word 10, in mode 0.
    Write("identify", Bytes(zero.identify.bytes, 512) + QByteArray("\x0a\x0a") + Int32(0));
    FakeDrive full("unused");
    // The lengths 40, 20 and 8 fill each field to its end.
    full.model(QString(40, 'Z')).serial(QString(20, '/')).firmware(QString(8, '\xe9'));
    // Mode 7 lies outside the 0 and 1 used above.
    Write("identify", Bytes(full.identify.bytes, 512) + QByteArray("\x17\x04") + Int32(7));
}

// --- smart: data block, threshold block, firmware words, threshold switch, controller
// position, then a value probe (id, offset, width) and a baseline text.
QByteArray SmartInput(const FakeDrive &d, const QString &firmware, bool noThresholds = false) {
    // This second drive exists only to lend its firmware words, so the firmware can vary while d's
    // blocks stay the same.
    FakeDrive fw("unused");
    fw.firmware(firmware);
    // Layout after this line: 512 + 512 data and threshold bytes, 8 firmware bytes, 1 switch byte,
    // 2 position bytes, then a 1-byte id, two Int32s and a 2-byte text, 1046 bytes in all.
    QByteArray in = Bytes(d.smart.bytes(), 512) + Bytes(d.thresholds.bytes(), 512);
    in += Bytes(fw.identify.field(identify::kFirmwareWord), 8);
    in += char(noThresholds ? 1 : 0);
    in += QByteArray("\x90\x01", 2);  // byte 400
    in += char(0xC2) + Int32(5) + Int32(1);
    in += QByteArray("12");
    return in;
}

void SmartSeeds() {
    FakeDrive extended("unused");
    // The same extended drive is written once with the threshold switch clear and once with it
    // set.
    ProgramExtendedDrive(extended);
    Write("smart", SmartInput(extended, "SBFM61.3"));
    Write("smart", SmartInput(extended, "SBFM61.3", true));

    FakeDrive phison("unused");
    phison.attribute(0xC2, 100, 90, 41)
        .attribute(0x09, 100, 100, 0x1234)
        .attribute(0xAD, 100, 100, 0x0000'0005'0000'0064ull)
        .attributeBytes(0xF1, 5, QByteArray::fromHex("FFFFFFFFFFFF00"))
        .threshold(0x05, 36);
    // One attribute set under five firmware strings, one with trailing blanks, so only the
    // firmware words change between these seeds.
    for (const char *fw : {"S8F01", "S9FM02.1", "SAFM01.0", "SBFM61.3", "SAFS9F  "})
        Write("smart", SmartInput(phison, fw));

    // The controller strings include a bare prefix and an empty string; the attribute bytes are
    // the same in each round.
    for (const char *controller : {"SMI2246XT", "SM2246", "SMI2244LT", "SMI", "SMI2258", ""}) {
        FakeDrive smi("unused");
        smi.attribute(0xA7, 100, 100, 300).attribute(0xA8, 100, 100, 3000);
        smi.attributeBytes(0xF1, 5, QByteArray::fromHex("01020304050607"));
        smi.smartBytes(115, QByteArray::fromHex("3412"));
        smi.smiController(controller);
        Write("smart", SmartInput(smi, "Q0707A"));
    }
    FakeDrive tenBytes("unused");
    // The text is written raw at the controller offset rather than through smiController, and the
    // firmware is empty.
    tenBytes.smartBytes(kSmiControllerOffset, "SMI2246XTZQ");
    Write("smart", SmartInput(tenBytes, ""));
}

// --- sg16: the entry, its parameters, then one completion per ioctl.
QByteArray Record(const fuzz_sg::Completion &c) {
    // Fields go out in declaration order: three single bytes, host and driver as 2 bytes each in
    // host order, the sense bytes, then fill. Q_ASSERT checks the total against kCompletionBytes
    // only in builds without QT_NO_DEBUG.
    QByteArray r;
    r += char(c.flags);
    r += char(c.errnoPick);
    r += char(c.status);
    r += Bytes(&c.host, 2);
    r += Bytes(&c.driver, 2);
    r += Bytes(c.sense, sizeof c.sense);
    r += char(c.fill);
    Q_ASSERT(r.size() == fuzz_sg::kCompletionBytes);
    return r;
}

// The completions the fake drive plays: a good read, a drive that aborts, and each fault.
QVector<fuzz_sg::Completion> Completions() {
    QVector<fuzz_sg::Completion> all;
    fuzz_sg::Completion good;
    good.fill = 0x5A;
    all << good;

    fuzz_sg::Completion status;  // CHECK CONDITION, ATA Status Return descriptor
    status.status = 0x02;
    status.driver = 0x08;
    const unsigned char descriptor[] = {0x72, 0x01, 0x00, 0x1D, 0,    0,    0, 14,
                                        0x09, 0x0C, 0x00, 0x04, 0,    0x00, 0, 0x00,
                                        0,    0x4F, 0,    0xC2, 0x40, 0x51};
    std::memcpy(status.sense, descriptor, sizeof descriptor);
    all << status;

    // Each of the next four variants differs from status in one field: sense[7] goes from 14 to
    // 13, sense[9] from 0x0C to 0x0B, sense[0] from 0x72 to 0x70, and driver from 0x08 to 0x18.
    fuzz_sg::Completion shortLength = status;
    shortLength.sense[7] = 13;
    all << shortLength;
    fuzz_sg::Completion shortDescriptor = status;
    shortDescriptor.sense[9] = 0x0B;
    all << shortDescriptor;
    fuzz_sg::Completion fixed = status;
    fixed.sense[0] = 0x70;
    all << fixed;
    fuzz_sg::Completion extra = status;
    extra.driver = 0x18;
    all << extra;
    fuzz_sg::Completion host;
    host.host = 0x07;
    all << host;
    fuzz_sg::Completion busy;
    busy.status = 0x08;
    all << busy;
    fuzz_sg::Completion questionable = good;
    questionable.sense[0] = 0x72;
    questionable.sense[2] = 0x05;
    all << questionable;
    for (int pick = 0; pick < 3; ++pick) {  // EINVAL, ENODEV, EIO
        fuzz_sg::Completion refused;
        refused.flags = fuzz_sg::kIoctlFails;
        refused.errnoPick = uint8_t(pick);
        all << refused;
    }
    return all;
}

void Sg16Seeds() {
    // The loop below writes five sg16 seeds for each of the 12 completions.
    const QVector<fuzz_sg::Completion> completions = Completions();
    fuzz_sg::Completion fallback;  // the legacy ioctl answers
    fallback.status = 0x50;
    fallback.fill = 0x33;

    ata_tf identify;
    tf_init(&identify, ata::kCmdIdentifyDevice, 0, 1);
    ata_tf write48;
    // The LBA 0x123456789A needs more than 28 bits; count 8.
    tf_init(&write48, 0x35, 0x123456789ALL, 8);
    for (const fuzz_sg::Completion &c : completions) {
        // Four records alternating c and fallback, enough for up to four ioctls per input.
        const QByteArray answer = Record(c) + Record(fallback) + Record(c) + Record(fallback);
        // Entry byte, two parameter bytes, the raw ata_tf struct, two more bytes, then exactly one
        // completion.
        Write("sg16", char(fuzz_sg::kSg16) + QByteArray("\0\0", 2) +
                          Bytes(&identify, sizeof identify) + QByteArray("\0\2", 2) + Record(c));
        Write("sg16", char(fuzz_sg::kSg16) + QByteArray("\1\1", 2) +
                          Bytes(&write48, sizeof write48) + QByteArray("\0\x10", 2) + Record(c));
        Write("sg16", char(fuzz_sg::kDriveCmd) + QByteArray("\xB0\0\xD0\1", 4) + answer);
        Write("sg16", char(fuzz_sg::kDriveCmd) + QByteArray("\xE5\0\0\0", 4) + answer);
        // These entries take no parameters: the entry byte is followed directly by the answer.
        for (const char entry :
             {fuzz_sg::kIdentify, fuzz_sg::kSmartData, fuzz_sg::kSmartThresholds})
            Write("sg16", entry + answer);
    }
}

// --- settings_lines and tools_settings: health INI and tools settings files as the tests
// write them.
void SettingsSeeds() {
    // Cases include CRLF endings, a missing final newline, a repeated key, spaces around values, a
    // lowercase key and lines without '='.
    const char *const files[] = {
        "1\nToday= 2024,03,05\nErase= 12",
        "0\nA= 1\n1\n",
        "1 \nAboveValue=70\nAboveValue= 70 = 80\nIDValue= \n Erase=  5 \n",
        "1\r\nHostValue= smtp://a\r\n",
        ("1\nAboveValue= 70\nUnderValue= \nCapacityValue= \nHealthValue= \nLife_YearValue= \n"
         "Life_DayValue= \nRefreshValue= \nFromValue= \nToValue= \nHostValue= \nPortValue= \n"
         "EnableSMTPS= 0\nIDValue= \n"),
        ("0\nHostValue= smtps://mail.example.com\nHostValue= smtp://127.0.0.1\nPortValue= 465\n"
         "EnableSMTPS= 1\nPasswordValue= secret\nabovevalue= 5\n"),
    };
    FakeDrive drive("unused");
    drive.model("ZPK0512GB").serial("AA000123").firmware("S9FM02.1");
    FakeDrive hostile("unused");
    hostile.model("../../etc/ZPK").serial("a/b");
    // Each text is written once on its own for settings_lines and twice for tools_settings, behind
    // two different IDENTIFY blocks.
    for (const char *content : files) {
        Write("settings_lines", QByteArray(content));
        // tools_settings: the drive that names the file, then its content.
        Write("tools_settings", Bytes(drive.identify.bytes, 512) + content);
        Write("tools_settings", Bytes(hostile.identify.bytes, 512) + content);
    }
}

// --- chart_fold: the period byte (Day, Month, Year, other; 0x0C: painted too), then a
// history file as the chart tests write them.
void ChartSeeds() {
    const QByteArray header = "Year,Month,Day,Time,Health,Erase\n";
    QByteArray eightDays = header;
    // E.g. d = 1 gives "2021,03,01,12:00,99,0"; the eight rows run from day 01 to 08 with health
    // 99 down to 92.
    for (int d = 1; d <= 8; ++d)
        eightDays += QStringLiteral("2021,03,%1,12:00,%2,0\n")
                         .arg(d, 2, 10, QChar('0'))
                         .arg(100 - d)
                         .toLatin1();
    const QByteArray histories[] = {
        header + "2021,03,25,12:00,99.9,0\n2021,03,25,12:00,99.8,0\n2021,03,26,12:00,99.7,0\n",
        eightDays,
        header +
            "2023,03,25,12:00,90,0\n2023,03,26,12:00,89,0\n2024,03,25,12:00,70,0\n"
            "2024,03,25,12:00,69,0\n",
        "2021ABCDEFG1,1,1,,10,\n2021ABCDEFG2,1,1,,20,\n2021ABCDEFG2,1,1,,30,\n",
        header +
            "2021,03,01,10:00,99,1\nYear,03,02,10:00,1,1\n2021,03,03,10:00\n\n"
            "2021,03,04,10:00,97,1\n",
        "2021,3,01,,98,\n2021,03,01,,97,\n2021,03,01,,,\n",
        "2021,03,01,10:00,99,1\r\n2021,03,02,10:00,98",
        header +
            "2024,03,05,14:07,-3.33333,4000\n2024,03,06,14:07,1e39,1\n2024,03,07,14:07,nan,1\n",
    };
    // 8 histories times 6 period bytes gives 48 seeds.
    for (const QByteArray &history : histories)
        for (const char mode : {'\x00', '\x01', '\x02', '\x03', '\x0c', '\x0d'})
            Write("chart_fold", mode + history);
}

// --- health_ini: IDENTIFY block, SMART data block, then the health INI.
void HealthIniSeeds() {
    FakeDrive drive("unused");
    ProgramExtendedDrive(drive);
    // The attributes are set after ProgramExtendedDrive, so these values are the ones the blocks
    // carry.
    drive.attribute(0xA7, 100, 100, 1300).attribute(0xAD, 100, 100, 0x0000'0000'03E8'0000ull);
    FakeDrive smi("unused");
    smi.model("ZPN128").serial("SN").firmware("Q0707A");
    smi.attribute(0xA7, 100, 100, 300).attribute(0xA8, 100, 100, 3000);
    FakeDrive other("unused");
    other.model("OTHER SSD").serial("a/b");
    const char *const inis[] = {
        "1\nToday= 2024,03,05\nErase= 1000",
        "0\nToday= 2024,03,05\nErase= 1300",
        "Erase= 10\nErase= 20\n",
        "Today= 2024,3,5",
        "Today= 2024,13,40",
        "Today= 2024",
        "Today=2024,03,05",
        "Erase= abc",
        "0\n1\n1 \nErase= -9223372036854775808\n",
    };
    // 3 drives times 9 INI texts gives 27 inputs, each 1024 bytes of blocks followed by the INI
    // text.
    for (const FakeDrive *d : {&drive, &smi, &other})
        for (const char *ini : inis)
            Write("health_ini", Bytes(d->identify.bytes, 512) + Bytes(d->smart.bytes(), 512) + ini);
}

}  // namespace

int main(int argc, char **argv) {
    // Exactly one argument is accepted; anything else prints usage and returns 2 before gOut is
    // set.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    gOut = QString::fromLocal8Bit(argv[1]);
    IdentifySeeds();
    SmartSeeds();
    Sg16Seeds();
    SettingsSeeds();
    ChartSeeds();
    HealthIniSeeds();
    return 0;
}
