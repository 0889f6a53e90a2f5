/*
 * Reads and writes the "key= value" and switch lines of the settings files: the parser turns raw
 * file bytes into lines in file order, and the writer encodes one key line so that it parses back
 * as a single line.
 */
#include "settingslines.h"

#include <QStringList>

QVector<SettingsLine> ParseSettingsLines(const QByteArray &content) {
    static const QString kSeparator = QStringLiteral("= ");
    QVector<SettingsLine> lines;
    QByteArray text = content;
    text.replace('\r', QByteArray());
    // With its size: the QByteArray overload would end the file at its first zero byte.
    for (const QString &line : QString::fromLocal8Bit(text.constData(), text.size()).split('\n')) {
        SettingsLine parsed;
        // Only an exact "1" or "0" counts as the switch, so " 1" or "1 " falls through to the key
        // test and, having no "= ", is skipped.
        if (line == QLatin1String("1") || line == QLatin1String("0")) {
            parsed.isSwitch = true;
            parsed.switchOn = line == QLatin1String("1");
        } else {
            // The first "= " splits, so "mode= a= b" gives key "mode" and value "a= b".
            const int at = line.indexOf(kSeparator);
            if (at < 0) continue;
            parsed.key = line.left(at);
            parsed.value = line.mid(at + kSeparator.size());
        }
        lines.append(parsed);
    }
    return lines;
}

QString SingleLine(QString text) {
    // Both kinds of break become blanks, so "a\r\nb" turns into "a  b", with two blanks.
    return text.replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QByteArray SettingsKeyLine(const QString &key, const QString &value) {
    return (key + "= " + SingleLine(value) + '\n').toLocal8Bit();
}
