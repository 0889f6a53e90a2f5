// A table widget as CSV: fields as shown but on one line, no quoting, line feeds only, no
// byte-order mark.
#pragma once

#include <QString>

class QTableWidget;
class QTextStream;
class QWidget;

// A cell's text as one field: a line break or a zero byte (drive texts may hold either)
// becomes a blank, so that every row stays one line. Commas stay as shown.
QString CSVField(const QString &text);

// The header line, then one line per row of the first `columns` columns; a cell without an
// item gives an empty field.
void WriteTableCSV(QTextStream &out, const QTableWidget &table, int columns, const QString &header);

// Stores the table's CSV at fileName as ExportPlainFile does: only over a regular file or
// at a new name; a link, FIFO or device there is refused. False when it was not stored.
bool SaveTableCSV(const QString &fileName, const QTableWidget &table, int columns,
                  const QString &header);

// The program's CSV save dialog, owned by parent: caption "Save  file", the CSV filter
// selected, initialPath proposed. An empty name means the operator cancelled.
QString AskCSVFileName(QWidget *parent, const QString &initialPath);
