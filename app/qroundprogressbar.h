// A self-drawn round gauge: ring, pie or outline, with the value as a clockwise
// sector from the null position and a number in the middle.
#pragma once

#include <QGradientStops>
#include <QString>
#include <QWidget>

class QPainter;
class QRectF;

class QRoundProgressBar : public QWidget {
    Q_OBJECT

public:
    enum BarStyle { Ring = 0, Pie = 1, Arc = 2 };

    explicit QRoundProgressBar(QWidget *parent = nullptr);

    double value() const { return m_value; }

    void setNullPosition(double position);
    void setBarStyle(BarStyle style);
    void setOutlinePenWidth(double width);
    void setDataPenWidth(double width);
    void setDataColors(const QGradientStops &stopPoints);
    void setFormat(const QString &format);
    void resetFormat();
    void setDecimals(int count);
    float innerOuterRate() const { return m_innerOuterRate; }
    void setInnerOuterRate(float rate) { m_innerOuterRate = rate; }

    QSize minimumSizeHint() const override { return QSize(32, 32); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return w; }

public slots:
    void setRange(double min, double max);
    void setMinimum(double min);
    void setMaximum(double max);
    void setValue(double val);
    void setValue(int val);

protected:
    void paintEvent(QPaintEvent *event) override;

    // The drawing steps, in the order the paint runs them.
    virtual void drawBackground(QPainter &p, const QRectF &baseRect);
    virtual void drawBase(QPainter &p, const QRectF &baseRect, const QRectF &innerRect);
    virtual void drawValue(QPainter &p, const QRectF &baseRect, double value, double arcLength,
                           const QRectF &innerRect, double innerDiameter);
    virtual void calculateInnerRect(const QRectF &baseRect, double outerDiameter, QRectF &innerRect,
                                    double &innerDiameter);
    virtual void drawInnerBackground(QPainter &p, const QRectF &innerRect);
    virtual void drawText(QPainter &p, const QRectF &innerRect, double innerDiameter, double value);
    virtual QString valueToText(double value) const;
    virtual void valueFormatChanged();

    void rebuildDataBrushIfNeeded();

private:
    enum FormatFlag { HasValue = 1, HasPercent = 2, HasMaximum = 4 };

    double m_min = 0;
    double m_max = 100;
    double m_value = 25;
    float m_innerOuterRate = 0.75f;
    double m_nullPosition = 90;
    BarStyle m_barStyle = Ring;
    double m_outlinePenWidth = 1;
    double m_dataPenWidth = 1;
    QGradientStops m_gradientData;
    bool m_rebuildBrush = false;
    QString m_format = QStringLiteral("%p%");
    int m_decimals = 1;
    int m_updateFlags = HasPercent;
};
