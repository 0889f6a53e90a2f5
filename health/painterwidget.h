// The health history chart of the health page: a fixed 100/50/0 grid and, while
// recording is on, the latest health of the seven newest days, months or years.
#pragma once

#include <QStringList>
#include <QWidget>

#include "chartfold.h"

class QCheckBox;
class QComboBox;
class QPaintEvent;

// The point window's members (PointCount, PointValue, PointKeyA, PointKeyB) come from
// ChartPoints, whose plain fold functions the chart calls.
class PainterWidget : public QWidget, public ChartPoints {
    Q_OBJECT

public:
    explicit PainterWidget(QWidget *parent);
    ~PainterWidget() override;

    // Rebuilds the point window from the file at HealthCsvPath, read in pieces; empty
    // when there is none or it cannot be read to its end. A file whose state and period
    // are those of the last fold is not read again: its last window is taken.
    void ReadHealthData();
    // Folds one split history row; the three numbers are its key and value columns.
    void GetData(QStringList row, int keyA, int keyB, int value);

    QCheckBox *RecordingBox = nullptr;    // not owned; points only while it is ticked
    QComboBox *DisplayByCombo = nullptr;  // not owned; "Day", "Month" or "Year"
    QString HealthCsvPath;                // the file read at the last repaint
    // The health page's history path, copied at each repaint; not owned.
    const QString *PageHealthCsvPath = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ChartColumns Columns() const;

    ChartFoldCache foldCache_;
};
