// The line format of the per-drive settings files (health INI, tools settings): a line
// "1" or "0" for the page's main switch, other lines "key= value".
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

struct SettingsLine {
    bool isSwitch = false;  // the line is exactly "1" or "0"
    bool switchOn = false;
    QString key;  // otherwise: the text before the first "= " (untrimmed)
    QString value;  // and everything after it
};

// The lines that mean something, in file order; later ones win. Carriage returns are
// dropped, a line without "= " is skipped, keys are left for the caller to compare exactly.
QVector<SettingsLine> ParseSettingsLines(const QByteArray &content);

// The text with every carriage return and line feed turned into a blank.
QString SingleLine(QString text);

// "key= value" followed by a line feed. A line break inside the value becomes a blank, so
// no value can add a line of its own to the file.
QByteArray SettingsKeyLine(const QString &key, const QString &value);
