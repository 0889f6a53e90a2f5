// A table widget as CSV: fields as shown, no quoting, line feeds only, no byte-order mark.
#pragma once

#include <QString>

class QTableWidget;
class QTextStream;

// The header line, then one line per row of the first `columns` columns; a cell without an
// item gives an empty field.
void WriteTableCSV(QTextStream &out, const QTableWidget &table, int columns, const QString &header);

// Replaces fileName with the table's CSV; false when the file cannot be opened.
bool SaveTableCSV(const QString &fileName, const QTableWidget &table, int columns,
                  const QString &header);
