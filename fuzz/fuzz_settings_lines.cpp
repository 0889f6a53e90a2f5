// The line reader of the health INI and the tools settings file, on any file content, and
// the line writer's promise that what it writes reads back as the one line it meant.
#include <QByteArray>
#include <QList>
#include <QString>
#include <clocale>
#include <cstdint>
#include <cstdlib>

#include "fuzzinput.h"
#include "settingslines.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The files' texts are decoded in one known locale.
    setenv("LC_ALL", "C.UTF-8", 1);
    setlocale(LC_ALL, "");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray content(reinterpret_cast<const char *>(data), int(size));
    const QVector<SettingsLine> lines = ParseSettingsLines(content);
    // Every line of the file counts, whatever the lines before it hold.
    int meant = 0;
    for (const QByteArray &line : QByteArray(content).replace('\r', "").split('\n'))
        meant += line == "1" || line == "0" || line.contains("= ");
    FUZZ_CHECK(lines.size() == meant);
    for (const SettingsLine &line : lines) {
        if (line.isSwitch) {
            FUZZ_CHECK(line.key.isEmpty() && line.value.isEmpty());
            continue;
        }
        FUZZ_CHECK(!line.key.contains(QLatin1String("= ")));
        for (const QString &text : {line.key, line.value})
            FUZZ_CHECK(!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')));

        // Written back, a value stays one line with its key, whatever it holds.
        const QByteArray written = SettingsKeyLine(line.key, line.value);
        FUZZ_CHECK(written.endsWith('\n') && written.count('\n') == 1);
        const QVector<SettingsLine> again = ParseSettingsLines(written);
        FUZZ_CHECK(again.size() == 1 && !again[0].isSwitch);
        FUZZ_CHECK(again[0].key == line.key && again[0].value == line.value);
    }

    // A value with line breaks of its own still gives exactly one line.
    const QString value = QString::fromLatin1(content.left(200));
    const QVector<SettingsLine> one = ParseSettingsLines(SettingsKeyLine("HostValue", value));
    FUZZ_CHECK(one.size() == 1 && one[0].key == QLatin1String("HostValue"));
    return 0;
}
