// The tools settings file as the tools page applies it: a drive-shaped IDENTIFY block
// names the file, the rest of the input is its content. The page reads it on refresh,
// writes it back on Save, and reads that again: the file stays one plain file in the
// working directory, holds the fourteen lines, and gives back what the page showed.
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

#include "drivefiles.h"
#include "fuzzdrive.h"
#include "fuzzinput.h"
#include "fuzzpage.h"
#include "settingslines.h"
#include "toolsmenu.h"

namespace {

ToolsMenu *gPage = nullptr;

struct Shown {
    QStringList texts;  // the line edits, password last
    bool alerts = false;
    bool smtps = false;
    bool operator==(const Shown &o) const {
        return texts == o.texts && alerts == o.alerts && smtps == o.smtps;
    }
};

QList<QLineEdit *> Edits(const ToolsMenu &m) {
    return {m.AboveEdit,   m.UnderEdit,   m.CapacityEdit, m.HealthEdit, m.LifeYearEdit,
            m.LifeDayEdit, m.RefreshEdit, m.FromEdit,     m.ToEdit,     m.HostEdit,
            m.PortEdit,    m.IDEdit,      m.PasswordEdit};
}

Shown Snapshot(const ToolsMenu &m) {
    Shown s;
    for (const QLineEdit *edit : Edits(m)) s.texts << edit->text();
    s.alerts = m.EnableAlertBox->isChecked();
    s.smtps = m.SMTPSBox->isChecked();
    return s;
}

void Scramble(ToolsMenu &m, const QString &text) {
    for (QLineEdit *edit : Edits(m)) edit->setText(text);
    m.EnableAlertBox->setChecked(!m.EnableAlertBox->isChecked());
    m.SMTPSBox->setChecked(!m.SMTPSBox->isChecked());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    UseFuzzDriveAndFolder();
    gPage = new ToolsMenu(FuzzPageContainer(argc, argv));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzInput in(data, size);
    in.bytes(gFuzzDrive.identify.bytes, sizeof gFuzzDrive.identify.bytes);
    const QByteArray content(reinterpret_cast<const char *>(in.rest()), int(in.restSize()));
    ToolsMenu &page = *gPage;
    EmptyHere();

    const QString path = GetToolsIniPath(&gFuzzDrive.identify);
    WriteFileHere(path, content);

    Scramble(page, QStringLiteral("before"));
    page.Refrash(QStringLiteral("/dev/null"));
    FUZZ_CHECK(page.ToolsIniPath == path);
    const Shown read = Snapshot(page);

    FUZZ_CHECK(page.RWIniFine(true));
    const QList<QByteArray> here = PlainFilesHere();
    FUZZ_CHECK(here.size() == 1 && here[0] == QFile::encodeName(path.mid(2)));
    const QByteArray saved = ReadFileHere(path);
    FUZZ_CHECK(saved.count('\n') == 14 && saved.endsWith('\n'));
    FUZZ_CHECK(ParseSettingsLines(saved).size() == 14);
    // No password line; another value may well hold the text "PasswordValue".
    for (const SettingsLine &line : ParseSettingsLines(saved))
        FUZZ_CHECK(line.key != QLatin1String("PasswordValue"));

    Scramble(page, QStringLiteral("after"));
    FUZZ_CHECK(page.RWIniFine(false));
    Shown again = Snapshot(page);
    FUZZ_CHECK(again.texts.last() == QLatin1String("after"));  // the password is not kept
    again.texts.last() = read.texts.last();
    FUZZ_CHECK(again == read);
    return 0;
}
