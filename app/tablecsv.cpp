#include "tablecsv.h"

#include <QFileDialog>
#include <QTableWidget>
#include <QTextStream>

#include "plainfile.h"
#include "settingslines.h"

QString CSVField(const QString &text) {
    return SingleLine(text).replace(QChar(0), QLatin1Char(' '));
}

void WriteTableCSV(QTextStream &out, const QTableWidget &table, int columns,
                   const QString &header) {
    out << header << '\n';
    for (int r = 0; r < table.rowCount(); ++r) {
        for (int c = 0; c < columns; ++c) {
            if (const QTableWidgetItem *cell = table.item(r, c)) out << CSVField(cell->text());
            out << (c + 1 < columns ? ',' : '\n');
        }
    }
}

bool SaveTableCSV(const QString &fileName, const QTableWidget &table, int columns,
                  const QString &header) {
    // Tables are small: the text is made whole, in the stream's default (locale) encoding,
    // then stored under the rules of every file the program writes.
    QByteArray content;
    {
        QTextStream out(&content, QIODevice::WriteOnly);
        WriteTableCSV(out, table, columns, header);
    }
    return ExportPlainFile(fileName, content);
}

QString AskCSVFileName(QWidget *parent, const QString &initialPath) {
    QString filter = QStringLiteral("CSV files (*.csv)");
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Save  file"), initialPath, filter,
                                        &filter);
}
