// CSV export of the S.M.A.R.T. page's tables (main-window slots).
#include <QTableWidget>

#include "mainwindow.h"
#include "smartmenu.h"
#include "tablecsv.h"

namespace {

void ExportTable(QWidget *parent, const QString &initialPath, const QTableWidget &table,
                 int columns, const QString &header) {
    const QString fileName = AskCSVFileName(parent, initialPath);
    if (fileName.isEmpty()) return;
    // A file that cannot be opened is skipped without a message.
    SaveTableCSV(fileName, table, columns, header);
}

}  // namespace

void MainWindow::OutputIdentify() {
    ExportTable(this, QStringLiteral("./Identify.csv"), *gSMARTMenu->IdentifyTable, 2,
                QStringLiteral("Item,Description"));
}

void MainWindow::OutputSMART() {
    ExportTable(this, QStringLiteral("./SMART.csv"), *gSMARTMenu->SMARTTable, 8,
                QStringLiteral("ID,Attribute,Threshold,Value,Worst,Status,Raw Data,Raw Hex"));
}
