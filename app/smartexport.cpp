// CSV export of the S.M.A.R.T. page's tables (main-window slots).
#include <QTableWidget>

#include "filealert.h"
#include "mainwindow.h"
#include "smartmenu.h"
#include "tablecsv.h"

namespace {

// An empty name means the dialog was cancelled: nothing is written and nothing is reported. Only a
// failed save is reported, with what and the chosen file name.
void ExportTable(QWidget *parent, const QString &initialPath, const QTableWidget &table,
                 int columns, const QString &header, const QString &what) {
    const QString fileName = AskCSVFileName(parent, initialPath);
    if (fileName.isEmpty()) return;
    if (!SaveTableCSV(fileName, table, columns, header)) ReportFileFailure(what, fileName);
}

}  // namespace

void MainWindow::OutputIdentify() {
    const HandOverScope handOver(this);
    // Two columns, which matches the identify table's Item and Description.
    ExportTable(this, QStringLiteral("./Identify.csv"), *gSMARTMenu->IdentifyTable, 2,
                QStringLiteral("Item,Description"), QStringLiteral("export the identify table to"));
}

void MainWindow::OutputSMART() {
    const HandOverScope handOver(this);
    // Eight columns with the same names Refrash puts on the attribute table's header, so the
    // file's header and data line up.
    ExportTable(this, QStringLiteral("./SMART.csv"), *gSMARTMenu->SMARTTable, 8,
                QStringLiteral("ID,Attribute,Threshold,Value,Worst,Status,Raw Data,Raw Hex"),
                QStringLiteral("export the attribute table to"));
}
