// The health page over a fuzzed drive and a fuzzed health INI: the refresh shows the
// drive's figures and reads the INI, a click writes the INI and a history row, and the
// next read takes the written baseline. Every file stays a plain file in the working
// directory, named by the drive, with the lines its format has.
#include <QCheckBox>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <cstdint>

#include "drivefiles.h"
#include "driverules.h"
#include "fuzzdrive.h"
#include "fuzzinput.h"
#include "fuzzpage.h"
#include "healthmenu.h"
#include "healthrules.h"
#include "plainfile.h"
#include "settingslines.h"

namespace {

HealthMenu *gPage = nullptr;
char gNode[] = "/dev/null";  // any node: the fuzzed drive answers for all

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    UseFuzzDriveAndFolder();
    gPage = new HealthMenu(FuzzPageContainer(argc, argv));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput in(data, size);
    in.bytes(gFuzzDrive.identify.bytes, sizeof gFuzzDrive.identify.bytes);
    in.bytes(gFuzzDrive.smart.bytes(), sizeof gFuzzDrive.smart);
    const QByteArray ini(reinterpret_cast<const char *>(in.rest()), int(in.restSize()));
    HealthMenu &page = *gPage;
    EmptyHere();

    const HealthFileNames names = GetHealthFileNames(&gFuzzDrive.identify);
    WriteFileHere(names.ini, ini);
    page.Refrash(gNode);
    FUZZ_CHECK(page.HealthCsvPath == names.history);
    if (IsServedDrive(&gFuzzDrive.identify))
        FUZZ_CHECK(!page.HealthLabel->text().isEmpty() && !page.EraseCountLabel->text().isEmpty());

    // What the click on the recording switch does.
    const bool recording = page.RecordingBox->isChecked();
    FUZZ_CHECK(page.HealthIni_WriteRead(true, gNode));
    page.CSVSave();
    for (const QByteArray &name : PlainFilesHere())
        FUZZ_CHECK(name == QFile::encodeName(names.ini.mid(2)) ||
                   name == QFile::encodeName(names.history.mid(2)));

    const QByteArray written = ReadFileHere(names.ini);
    FUZZ_CHECK(written.count('\n') == 2 && !written.endsWith('\n'));
    FUZZ_CHECK(ParseSettingsLines(written).size() == 3);
    if (page.HealthLabel->text() != QLatin1String(kUndefinedHealthText)) {
        const QList<QByteArray> rows = ReadFileHere(names.history).split('\n');
        FUZZ_CHECK(rows.size() == 3 && rows[0] + '\n' == kHistoryHeader && rows[2].isEmpty());
        FUZZ_CHECK(rows[1].split(',').size() == 6);
    }

    page.RecordingBox->setChecked(!recording);
    page.BaselineErase = QStringLiteral("stale");
    FUZZ_CHECK(page.HealthIni_WriteRead(false, gNode));
    FUZZ_CHECK(page.RecordingBox->isChecked() == recording);
    FUZZ_CHECK(page.BaselineDate == QDate::currentDate());
    const WearFigures wear =
        GetWearFigures(&gFuzzDrive.smart, FirmwareRevision(&gFuzzDrive.identify));
    FUZZ_CHECK(page.BaselineErase == QString::number(wear.erase));
    return 0;
}
