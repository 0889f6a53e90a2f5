#include "painterwidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QStyleOption>

namespace {

constexpr int kGridLeft = 35;
constexpr int kGridRightInset = 20;
constexpr int kLabelBaseline = 170;
constexpr int kDotSize = 10;
constexpr int kDotInset = 5;  // dot and line centre right of the point's x
constexpr int kLineDrop = 4;  // line below the dot's top
constexpr int kPenWidth = 4;
constexpr int kFontPoints = 8;

struct GridLine {
    const char *text;
    int textX, textY, lineY;
};
constexpr GridLine kGrid[] = {{"100", 10, 18, 14}, {"50", 16, 84, 80}, {"0", 22, 150, 146}};

}  // namespace

PainterWidget::PainterWidget(QWidget *parent) : QWidget(parent) {}

PainterWidget::~PainterWidget() = default;

ChartColumns PainterWidget::Columns() const {
    return ChartColumnsFor(DisplayByCombo ? DisplayByCombo->currentText() : QString());
}

void PainterWidget::ReadHealthData() {
    // Without a readable file the chart is empty: never another drive's points.
    static_cast<ChartPoints &>(*this) = foldCache_.fold(HealthCsvPath, Columns());
}

void PainterWidget::GetData(QStringList row, int keyA, int keyB, int value) {
    FoldChartRow(*this, row.value(keyA), row.value(keyB), row.value(value));
}

void PainterWidget::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The style sheet's white ground, which a plain QWidget subclass does not draw itself.
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);

    QFont font = this->font();
    font.setPointSize(kFontPoints);
    painter.setFont(font);
    const int right = width() - kGridRightInset;
    for (const GridLine &g : kGrid) {
        painter.drawText(g.textX, g.textY, QString::fromLatin1(g.text));
        painter.drawLine(kGridLeft, g.lineY, right, g.lineY);
    }

    if (!RecordingBox || !RecordingBox->isChecked()) return;
    HealthCsvPath = PageHealthCsvPath ? *PageHealthCsvPath : QString();
    ReadHealthData();

    painter.setBrush(QBrush(Qt::blue, Qt::SolidPattern));
    painter.setPen(QPen(Qt::blue, kPenWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const ChartColumns columns = Columns();
    const int n = PointCount;
    // Up to four points grow leftwards from the newest; more grow rightwards from the oldest.
    const bool newestFirst = n <= 4;
    QPoint previous;
    for (int i = 0; i < n; ++i) {
        const int slot = newestFirst ? n - 1 - i : i;
        const int x = ChartPointX(width(), n, slot);
        const int y = ChartPointY(PointValue[slot]);
        painter.drawEllipse(x + kDotInset, y, kDotSize, kDotSize);
        painter.drawText(x, kLabelBaseline, ChartLabel(columns, PointKeyA[slot], PointKeyB[slot]));
        const QPoint joint(x + kDotInset, y + kLineDrop);
        if (i > 0) painter.drawLine(joint, previous);
        previous = joint;
    }
}
