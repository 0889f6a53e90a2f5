// IDENTIFY decoding over a drive-shaped block: both text forms, the identify-word table,
// the disk page's interface and feature words, the served-drive and firmware-family rules
// and the per-drive file names built from it.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

#include "diskinfomenu.h"
#include "drivefiles.h"
#include "drivereads.h"
#include "driverules.h"
#include "fuzzinput.h"
#include "healthrules.h"
#include "smartdecode.h"
#include "smarttables.h"

namespace {

constexpr int kWords = 256;

bool IsHexDigits(const QString &text) {
    for (const QChar c : text) {
        const char l = c.toLatin1();
        if (!((l >= '0' && l <= '9') || (l >= 'A' && l <= 'F'))) return false;
    }
    return true;
}

// A file the program writes for this drive: "./" and one name in the working directory,
// whose bytes as handed to open() hold no "/" and no zero byte.
void CheckDriveFileName(const QString &path, const char *suffix) {
    FUZZ_CHECK(path.startsWith(QLatin1String("./")));
    FUZZ_CHECK(path.endsWith(QLatin1String(suffix)));
    const QByteArray name = path.mid(2).toLocal8Bit();
    FUZZ_CHECK(!name.isEmpty());
    FUZZ_CHECK(!name.contains('/'));
    FUZZ_CHECK(!name.contains('\0'));
}

// Any field inside the block, read in both forms.
void CheckField(const IdentifyData &id, int word, int words, int mode) {
    const unsigned char *field = id.field(word);
    const QString stopped = PrintIdentify(field, words);
    FUZZ_CHECK(stopped.size() <= 2 * words);
    FUZZ_CHECK(!stopped.contains(QChar(0)));
    const QString raw = PrintIdentify(field, words, mode == 1 ? 0 : mode);
    FUZZ_CHECK(raw.size() == 2 * words);
    FUZZ_CHECK(raw.startsWith(stopped));
    const QString hex = PrintIdentify(field, words, 1);
    FUZZ_CHECK(hex.size() == 4 * words);
    FUZZ_CHECK(IsHexDigits(hex));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput in(data, size);
    // On the heap and exactly one block long, so that a read past it is caught.
    auto id = std::make_unique<IdentifyData>();
    in.bytes(id->bytes, sizeof id->bytes);

    const int word = in.byte();
    const int words = in.byte() % (kWords - word + 1);
    CheckField(*id, word, words, in.int32());

    for (int r = 0; r < MAX_Identify; ++r) {
        const QString value = IdentifyValueText(*id, pIdentifyAA[r]);
        FUZZ_CHECK(!value.isEmpty());
    }

    FUZZ_CHECK(
        !DiskInfoMenu::GetTransferMode(id->field(identify::kSataCapabilitiesWord)).isEmpty());
    FUZZ_CHECK(
        !DiskInfoMenu::GetInterFaceString(id->field(identify::kSataCapabilitiesWord)).isEmpty());
    DiskInfoMenu::MajorVer(id->field(identify::kMajorVersionWord));
    FUZZ_CHECK(DiskInfoMenu::GetFeature(*id).size() <= DiskInfoMenu::kFeatureLabels);

    const QString model = PrintIdentify(id->field(identify::kModelWord), identify::kModelWords, 0);
    FUZZ_CHECK(model.size() == 2 * identify::kModelWords);
    FUZZ_CHECK(IsServedDrive(id.get()) == IsServedModel(model));
    // The page's stopping form gives the same answer.
    FUZZ_CHECK(IsServedModel(PrintIdentify(id->field(identify::kModelWord),
                                           identify::kModelWords)) == IsServedModel(model));
    const QString firmware = FirmwareRevision(id.get());
    FUZZ_CHECK(firmware.size() <= 2 * identify::kFirmwareWords);
    GetFirmwareFamily(firmware);

    const HealthFileNames health = GetHealthFileNames(id.get());
    CheckDriveFileName(health.history, "_Health.csv");
    CheckDriveFileName(health.ini, "_Health.ini");
    CheckDriveFileName(GetToolsIniPath(id.get()), "_tools.ini");
    return 0;
}
