/*
 * Paints a circular progress indicator in Ring, Pie or Arc style. Setters clamp the value into the
 * range, store the rest and call update(). paintEvent then draws five layers in order from shared
 * outer and inner rectangles: window background, base circle, value sector, inner disc and text.
 * Gradient colours are applied lazily: setDataColors, and setRange or setNullPosition once stops
 * exist, set m_rebuildBrush. The next paint then turns the stops into a conical gradient in the
 * palette's Highlight role, which the value is drawn with. The format is scanned for %v, %p and %m
 * only when it changes, and valueToText replaces just the placeholders found.
 */
#include "qroundprogressbar.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <algorithm>

namespace {

QPen RolePen(const QPalette &palette, QPalette::ColorRole role, double width) {
    return QPen(palette.brush(role), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// Shrinks r by half of width on every side, so a pen of that width stays inside r.
QRectF InsetByHalf(const QRectF &r, double width) {
    return QRectF(r.x() + width / 2, r.y() + width / 2, r.width() - width, r.height() - width);
}

}  // namespace

QRoundProgressBar::QRoundProgressBar(QWidget *parent) : QWidget(parent) {}

void QRoundProgressBar::setRange(double min, double max) {
    m_min = min;
    m_max = max;
    // Reversed bounds are swapped: setRange(100, 0) stores a range of 0 to 100.
    if (m_max < m_min) std::swap(m_min, m_max);

    // The current value is pulled inside the new range; for example, 150 becomes 100 after
    // setRange(0, 100).
    if (m_value < m_min)
        m_value = m_min;
    else if (m_value > m_max)
        m_value = m_max;

    if (!m_gradientData.isEmpty()) m_rebuildBrush = true;
    update();
}

void QRoundProgressBar::setMinimum(double min) {
    setRange(min, m_max);
}

void QRoundProgressBar::setMaximum(double max) {
    setRange(m_min, max);
}

void QRoundProgressBar::setValue(double val) {
    if (m_value == val) return;
    // Clamps into the range: with 0 to 100, 120 is stored as 100 and -5 as 0.
    m_value = val < m_min ? m_min : std::min(val, m_max);
    update();
}

void QRoundProgressBar::setValue(int val) {
    setValue(double(val));
}

void QRoundProgressBar::setNullPosition(double position) {
    if (position == m_nullPosition) return;
    m_nullPosition = position;
    if (!m_gradientData.isEmpty()) m_rebuildBrush = true;
    update();
}

void QRoundProgressBar::setBarStyle(BarStyle style) {
    if (style == m_barStyle) return;
    m_barStyle = style;
    update();
}

void QRoundProgressBar::setOutlinePenWidth(double width) {
    if (width == m_outlinePenWidth) return;
    m_outlinePenWidth = width;
    update();
}

void QRoundProgressBar::setDataPenWidth(double width) {
    if (width == m_dataPenWidth) return;
    m_dataPenWidth = width;
    update();
}

void QRoundProgressBar::setDataColors(const QGradientStops &stopPoints) {
    if (stopPoints == m_gradientData) return;
    m_gradientData = stopPoints;
    m_rebuildBrush = true;
    update();
}

void QRoundProgressBar::setFormat(const QString &format) {
    if (format == m_format) return;
    m_format = format;
    valueFormatChanged();
}

void QRoundProgressBar::resetFormat() {
    m_format.clear();
    valueFormatChanged();
}

void QRoundProgressBar::setDecimals(int count) {
    // A negative count is ignored, and the old count is kept.
    if (count < 0 || count == m_decimals) return;
    m_decimals = count;
    valueFormatChanged();
}

void QRoundProgressBar::paintEvent(QPaintEvent *) {
    // The circle takes the shorter side and sits at the top-left: a 200 by 120 widget gives
    // diameter 120 and baseRect (1, 1, 118, 118).
    const double outerDiameter = std::min(width(), height());
    const QRectF baseRect(1, 1, outerDiameter - 2, outerDiameter - 2);

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    rebuildDataBrushIfNeeded();

    drawBackground(p, rect());

    QRectF innerRect;
    double innerDiameter = 0;
    calculateInnerRect(baseRect, outerDiameter, innerRect, innerDiameter);

    // An empty range has no share to show; the value then equals the minimum.
    const double span = m_max - m_min;
    // Degrees clockwise from the null position: a value of 50 in a range of 0 to 200 gives 90.
    const double arcLength = span > 0 ? 360.0 * (m_value - m_min) / span : 0.0;

    drawBase(p, baseRect, innerRect);
    drawValue(p, baseRect, m_value, arcLength, innerRect, innerDiameter);
    // Painted after the value, so the inner disc lies on top of whatever the value drew inside
    // innerRect.
    drawInnerBackground(p, innerRect);
    drawText(p, innerRect, innerDiameter, m_value);
    p.end();
}

void QRoundProgressBar::drawBackground(QPainter &p, const QRectF &baseRect) {
    p.fillRect(baseRect, palette().window());
}

void QRoundProgressBar::drawBase(QPainter &p, const QRectF &baseRect, const QRectF &innerRect) {
    switch (m_barStyle) {
        case Ring: {
            QPainterPath ring;
            // Odd-even fill leaves the area inside both ellipses unfilled, giving a ring between
            // baseRect and innerRect.
            ring.setFillRule(Qt::OddEvenFill);
            ring.moveTo(baseRect.center());
            ring.addEllipse(baseRect);
            ring.addEllipse(innerRect);
            p.setPen(RolePen(palette(), QPalette::Shadow, m_outlinePenWidth));
            p.setBrush(palette().base());
            p.drawPath(ring);
            break;
        }
        case Pie:
            p.setPen(RolePen(palette(), QPalette::Base, m_outlinePenWidth));
            p.setBrush(palette().base());
            p.drawEllipse(baseRect);
            break;
        case Arc:
            p.setPen(RolePen(palette(), QPalette::Base, m_outlinePenWidth));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(InsetByHalf(baseRect, m_outlinePenWidth));
            break;
    }
}

void QRoundProgressBar::drawValue(QPainter &p, const QRectF &baseRect, double value,
                                  double arcLength, const QRectF &innerRect, double) {
    // At the minimum arcLength is 0, so nothing is drawn.
    if (value == m_min) return;

    if (m_barStyle == Arc) {
        p.setPen(RolePen(palette(), QPalette::Highlight, m_dataPenWidth));
        p.setBrush(Qt::NoBrush);
        // drawArc takes sixteenths of a degree, and a negative span runs clockwise: null position
        // 90 with arcLength 90 gives start 1440 and span -1440.
        p.drawArc(InsetByHalf(baseRect, m_outlinePenWidth), int(m_nullPosition * 16),
                  int(-arcLength * 16));
        return;
    }

    const QPointF centre = baseRect.center();
    QPainterPath dataPath;
    dataPath.setFillRule(Qt::WindingFill);
    dataPath.moveTo(centre);
    dataPath.arcTo(baseRect, m_nullPosition, -arcLength);

    if (m_barStyle == Pie) {
        // Returning to the centre closes the sector into a pie slice.
        dataPath.lineTo(centre);
        p.setPen(RolePen(palette(), QPalette::Shadow, m_dataPenWidth));
    } else {
        // The inner sector runs the other way, so under the winding rule it
        // cancels the outer one inside the inner circle.
        const QPointF outerEnd = dataPath.currentPosition();
        dataPath.lineTo(centre + (outerEnd - centre) * m_innerOuterRate);
        dataPath.moveTo(centre);
        dataPath.arcTo(innerRect, m_nullPosition - arcLength, arcLength);
        const QPointF innerEnd = dataPath.currentPosition();
        dataPath.lineTo(centre + (innerEnd - centre) * (2 - m_innerOuterRate));
        p.setPen(Qt::NoPen);
    }

    p.setBrush(palette().highlight());
    p.drawPath(dataPath);
}

void QRoundProgressBar::calculateInnerRect(const QRectF &, double outerDiameter, QRectF &innerRect,
                                           double &innerDiameter) {
    // Arc leaves room for the outline pen only; the other styles scale the diameter by
    // m_innerOuterRate.
    if (m_barStyle == Arc)
        innerDiameter = outerDiameter - m_outlinePenWidth;
    else
        innerDiameter = outerDiameter * m_innerOuterRate;

    // Centres the inner circle: an outer diameter of 120 with a rate of 0.75 gives inner 90, delta
    // 15 and innerRect (15, 15, 90, 90).
    const double delta = (outerDiameter - innerDiameter) / 2;
    innerRect = QRectF(delta, delta, innerDiameter, innerDiameter);
}

void QRoundProgressBar::drawInnerBackground(QPainter &p, const QRectF &innerRect) {
    if (m_barStyle != Ring) return;
    p.setBrush(palette().alternateBase());
    p.drawEllipse(innerRect);
}

void QRoundProgressBar::drawText(QPainter &p, const QRectF &innerRect, double innerDiameter,
                                 double value) {
    // An empty format, as after resetFormat, draws no text.
    if (m_format.isEmpty()) return;

    QFont f(font());
    // The size drops by 0.08 of the inner diameter per decimal, down to a floor of 0.05: inner 90
    // with one decimal gives 24 px, and with four decimals gives 4 px.
    const int pixelSize = int(std::max(0.05, 0.35 - 0.08 * m_decimals) * innerDiameter);
    f.setPixelSize(std::max(1, pixelSize));  // Qt refuses a size below one pixel
    p.setFont(f);
    p.setPen(palette().color(QPalette::Text));
    p.drawText(innerRect, Qt::AlignCenter, valueToText(value));
}

QString QRoundProgressBar::valueToText(double value) const {
    QString text = m_format;
    const double span = m_max - m_min;

    if (m_updateFlags & HasValue)
        text.replace(QLatin1String("%v"), QString::number(value, 'f', m_decimals));
    // Example: a value of 50 in a range of 0 to 200 with no decimals replaces %p with 25.
    if (m_updateFlags & HasPercent) {
        // An empty range shows 0 rather than the quotient's NaN.
        const double percent = span > 0 ? (value - m_min) / span * 100 : 0.0;
        text.replace(QLatin1String("%p"), QString::number(percent, 'f', m_decimals));
    }
    if (m_updateFlags & HasMaximum)
        text.replace(QLatin1String("%m"), QString::number(span + 1, 'f', m_decimals));
    return text;
}

void QRoundProgressBar::valueFormatChanged() {
    // The flags are rebuilt from scratch, so a placeholder dropped from the format stops being
    // replaced.
    m_updateFlags = 0;
    if (m_format.contains(QLatin1String("%v"))) m_updateFlags |= HasValue;
    if (m_format.contains(QLatin1String("%p"))) m_updateFlags |= HasPercent;
    if (m_format.contains(QLatin1String("%m"))) m_updateFlags |= HasMaximum;
    update();
}

void QRoundProgressBar::rebuildDataBrushIfNeeded() {
    if (!m_rebuildBrush) return;
    m_rebuildBrush = false;

    // Centred on the widget in device-relative coordinates and starting at the null position, so
    // the colours begin where the value does.
    QConicalGradient dataBrush(QPointF(0.5, 0.5), m_nullPosition);
    dataBrush.setCoordinateMode(QGradient::StretchToDeviceMode);
    // Stops run clockwise from the null position, like the value.
    for (const QGradientStop &stop : m_gradientData)
        dataBrush.setColorAt(1.0 - stop.first, stop.second);

    QPalette p(palette());
    // Stored as the Highlight brush for every colour group; drawValue paints the value with that
    // role in every style.
    p.setBrush(QPalette::All, QPalette::Highlight, QBrush(dataBrush));
    setPalette(p);
}
