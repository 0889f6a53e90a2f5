// The round gauge: drawing steps and their arguments, pixels, repaint rules.
#include <QImage>
#include <QPainter>
#include <QtMath>
#include <QtTest>
#include <functional>

#include "qroundprogressbar.h"

namespace {

// Records every drawing step with its arguments, then draws as the gauge does.
class StepRecorder : public QRoundProgressBar {
public:
    using QRoundProgressBar::QRoundProgressBar;

    // The names of the drawing hooks, in the order one paint called them; paintSteps expects
    // background, innerRect, base, value, innerBackground, text.
    QStringList steps;
    QRectF backgroundRect, outerRect, innerRect;
    // Each starts at -1 so a hook that never ran shows up in a comparison; outerDiameter comes
    // from calculateInnerRect, innerDiameter from drawValue.
    double outerDiameter = -1, innerDiameter = -1, value = -1, sweep = -1;
    // Stays -1 when the painter's font has no pixel size, as the "no text" row expects after
    // drawText.
    int pixelSize = -1;
    QString text;
    // Counts drawBackground calls, one per paint; repaintRules zeroes it before each action, since
    // reset() leaves it alone.
    int paints = 0;

    // Clears only the per-paint text results and the step list; rects, diameters, value, sweep and
    // paints keep their last values.
    void reset() {
        steps.clear();
        pixelSize = -1;
        text.clear();
    }

protected:
    // Every override records first and then calls the base hook, so the rendered image is the
    // gauge's own drawing.
    void drawBackground(QPainter &p, const QRectF &r) override {
        ++paints;
        steps << "background";
        backgroundRect = r;
        QRoundProgressBar::drawBackground(p, r);
    }
    // The diameter is taken before the base hook fills i and id; for a 115x115 widget it is 115,
    // for 200x100 it is 100, the smaller side.
    void calculateInnerRect(const QRectF &o, double d, QRectF &i, double &id) override {
        steps << "innerRect";
        outerDiameter = d;
        QRoundProgressBar::calculateInnerRect(o, d, i, id);
    }
    void drawBase(QPainter &p, const QRectF &o, const QRectF &i) override {
        steps << "base";
        outerRect = o;
        innerRect = i;
        QRoundProgressBar::drawBase(p, o, i);
    }
    // v is the value after clamping and s the sector in degrees: 42 on 0..100 gives 0.42 x 360 =
    // 151.2.
    void drawValue(QPainter &p, const QRectF &o, double v, double s, const QRectF &i,
                   double id) override {
        steps << "value";
        value = v;
        sweep = s;
        innerDiameter = id;
        QRoundProgressBar::drawValue(p, o, v, s, i, id);
    }
    void drawInnerBackground(QPainter &p, const QRectF &i) override {
        steps << "innerBackground";
        QRoundProgressBar::drawInnerBackground(p, i);
    }
    // Read after the base hook, so pixelSize is the font the base drawText set on the painter and
    // text is what valueToText makes of v.
    void drawText(QPainter &p, const QRectF &i, double id, double v) override {
        steps << "text";
        QRoundProgressBar::drawText(p, i, id, v);
        pixelSize = p.font().pixelSize();
        text = valueToText(v);
    }
};

// One colour per palette role the gauge paints with.
QPalette ProbePalette() {
    // Each role gets its own colour so a sampled pixel tells which role painted it.
    QPalette pal;
    pal.setColor(QPalette::Window, Qt::red);
    pal.setColor(QPalette::Base, Qt::green);
    pal.setColor(QPalette::Highlight, Qt::blue);
    pal.setColor(QPalette::AlternateBase, Qt::yellow);
    pal.setColor(QPalette::Shadow, Qt::black);
    pal.setColor(QPalette::Text, Qt::magenta);
    return pal;
}

// Renders without showing the widget; the white fill marks any pixel the gauge leaves unpainted.
QImage Render(QWidget &w) {
    QImage image(w.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    w.render(&image);
    return image;
}

// Colour at an angle (Qt convention, degrees) and radius from the gauge's centre.
QColor At(const QImage &image, double centre, double angle, double radius) {
    // y is subtracted because image rows grow downwards while Qt angles turn counterclockwise:
    // angle 90 at radius 10 from centre 57.5 samples (57, 47), above the centre.
    const double a = qDegreesToRadians(angle);
    return image.pixelColor(int(centre + radius * qCos(a)), int(centre - radius * qSin(a)));
}

// One sampled point: where on the gauge to look and which palette colour must be there.
struct Probe {
    double angle;
    double radius;  // fraction of the outer radius
    QColor colour;
};

}  // namespace

// Needed so QVector<Probe> can be a QTest data column.
Q_DECLARE_METATYPE(QVector<Probe>)

class RoundGaugeTest : public QObject {
    Q_OBJECT

private slots:
    void paintSteps_data();
    void paintSteps();
    void pixels_data();
    void pixels();
    void repaintRules();
    void gradientBuiltAtPaint();
};

void RoundGaugeTest::paintSteps_data() {
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("shownValue");
    QTest::addColumn<double>("sweep");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<double>("diameter");

    // "%p%" gives the percentage with the decimals; the rows show one decimal unless set
    // otherwise.
    const QString pct = "%p%";
    const QSize page(115, 115);
    // min/max NaN: keep the constructor's range; value NaN: no setValue; decimals -2: untouched.
    const double keep = qQNaN();
    // The constructor's range is 0..100 at 25: 25% gives a 90 degree sweep; the default pixel size
    // 23 is 0.27 x 86.25, the inner diameter 0.75 x 115.
    QTest::newRow("fresh") << keep << keep << keep << -2 << pct << page << 25.0 << 90.0 << "25.0%"
                           << 23 << 115.0;
    QTest::newRow("zero") << keep << keep << 0.0 << -2 << pct << page << 0.0 << 0.0 << "0.0%" << 23
                          << 115.0;
    // 150 is clamped to the maximum 100, so the sweep is the full 360.
    QTest::newRow("clamped above")
        << keep << keep << 150.0 << -2 << pct << page << 100.0 << 360.0 << "100.0%" << 23 << 115.0;
    QTest::newRow("clamped below")
        << keep << keep << -5.0 << -2 << pct << page << 0.0 << 0.0 << "0.0%" << 23 << 115.0;
    // A reversed 100..0 range behaves as 0..100: 60 gives 0.6 x 360 = 216.
    QTest::newRow("reversed range")
        << 100.0 << 0.0 << 60.0 << -2 << pct << page << 60.0 << 216.0 << "60.0%" << 23 << 115.0;
    // 100 sits halfway through 50..150, hence 50% and 180 degrees.
    QTest::newRow("half of 50..150")
        << 50.0 << 150.0 << 100.0 << -2 << pct << page << 100.0 << 180.0 << "50.0%" << 23 << 115.0;
    QTest::newRow("no decimals") << keep << keep << 42.0 << 0 << pct << page << 42.0 << 151.2
                                 << "42%" << 30 << 115.0;  // 0.35 x 86.25
    QTest::newRow("four decimals") << keep << keep << 42.0 << 4 << pct << page << 42.0 << 151.2
                                   << "42.0000%" << 4 << 115.0;  // 0.05 x 86.25
    QTest::newRow("negative decimals ignored")
        << keep << keep << 42.0 << -1 << pct << page << 42.0 << 151.2 << "42.0%" << 23 << 115.0;
    // The rows expect %m to read 101.0 for the 0..100 range and 1.0 for the empty 5..5 range
    // below.
    QTest::newRow("value of maximum") << keep << keep << 42.0 << -2 << "%v of %m" << page << 42.0
                                      << 151.2 << "42.0 of 101.0" << 23 << 115.0;
    QTest::newRow("no text") << keep << keep << 42.0 << -2 << "" << page << 42.0 << 151.2 << ""
                             << -1 << 115.0;
    QTest::newRow("wide widget") << keep << keep << keep << -2 << pct << QSize(200, 100) << 25.0
                                 << 90.0 << "25.0%" << 20 << 100.0;  // 0.27 x 75
    // Our choice for an empty range: no sector and 0 for the percentage.
    QTest::newRow("empty range") << 5.0 << 5.0 << 7.0 << -2 << "%p% %m" << page << 5.0 << 0.0
                                 << "0.0% 1.0" << 23 << 115.0;
}

void RoundGaugeTest::paintSteps() {
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, format);
    QFETCH(QSize, size);

    StepRecorder gauge;
    gauge.resize(size);
    if (!qIsNaN(min)) gauge.setRange(min, max);
    if (!qIsNaN(value)) gauge.setValue(value);
    if (decimals != -2) gauge.setDecimals(decimals);
    if (format.isEmpty())
        gauge.resetFormat();
    else
        gauge.setFormat(format);
    Render(gauge);

    const QStringList order{"background", "innerRect", "base", "value", "innerBackground", "text"};
    QCOMPARE(gauge.steps, order);
    // The background covers the whole widget, while the gauge itself fits the smaller side.
    QCOMPARE(gauge.backgroundRect, QRectF(QPoint(0, 0), size));
    QFETCH(double, diameter);
    QCOMPARE(gauge.outerDiameter, diameter);
    // The outer circle is inset by one pixel on each side: 115 gives (1, 1, 113, 113).
    QCOMPARE(gauge.outerRect, QRectF(1, 1, diameter - 2, diameter - 2));
    const double inner = diameter * 0.75;
    // k centres the inner circle: for 115, the inner diameter is 86.25 and k is 14.375.
    const double k = (diameter - inner) / 2;
    QCOMPARE(gauge.innerDiameter, inner);
    QCOMPARE(gauge.innerRect, QRectF(k, k, inner, inner));
    QTEST(gauge.value, "shownValue");
    QTEST(gauge.sweep, "sweep");
    QTEST(gauge.text, "text");
    QTEST(gauge.pixelSize, "pixelSize");
}

void RoundGaugeTest::pixels_data() {
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("value");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QVector<Probe>>("probes");

    // The colours match ProbePalette's roles: Window outside the gauge, Base for the unfilled
    // ring, Highlight for the value, AlternateBase inside the inner circle.
    const QColor window = Qt::red, base = Qt::green, value = Qt::blue, inner = Qt::yellow;
    // 0.88 lies between the inner rate 0.75 and the outer edge; 0.6 falls inside the inner circle,
    // and angles 90 and 270 keep it above or below the centred text.
    const double ring = 0.88, disc = 0.6;  // mid-ring and inside the inner circle, off the text
    // The value sector starts at the top (90) and runs clockwise, so a quarter covers 90 down to
    // 0: 10 is filled, -10 is not.
    QTest::newRow("fresh quarter")
        << 0.0 << 100.0 << 25.0 << QSize(115, 115)
        << QVector<Probe>{{80, ring, value}, {45, ring, value}, {10, ring, value},
                          {-10, ring, base}, {135, ring, base}, {270, ring, base},
                          {90, disc, inner}, {270, disc, inner}};
    QTest::newRow("zero") << 0.0 << 100.0 << 0.0 << QSize(115, 115)
                          << QVector<Probe>{{45, ring, base}, {135, ring, base}, {90, disc, inner}};
    QTest::newRow("full") << 0.0 << 100.0 << 150.0 << QSize(115, 115)
                          << QVector<Probe>{{45, ring, value},
                                            {135, ring, value},
                                            {270, ring, value},
                                            {90, disc, inner}};
    // Half a turn clockwise from the top ends at -90, so -80 is filled and -100 is not.
    QTest::newRow("half of 50..150") << 50.0 << 150.0 << 100.0 << QSize(115, 115)
                                     << QVector<Probe>{{45, ring, value},
                                                       {-80, ring, value},
                                                       {-100, ring, base},
                                                       {180, ring, base},
                                                       {90, disc, inner}};
    // Gauge of diameter 98 in the left half; the rest is window background.
    QTest::newRow("wide widget") << 0.0 << 100.0 << 25.0 << QSize(200, 100)
                                 << QVector<Probe>{{45, ring, value},  {180, ring, base},
                                                   {90, disc, inner},  {0, 3.0, window},
                                                   {-10, 3.0, window}, {135, 1.1, window}};
}

void RoundGaugeTest::pixels() {
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, value);
    QFETCH(QSize, size);
    QFETCH(QVector<Probe>, probes);

    QRoundProgressBar gauge;
    gauge.setPalette(ProbePalette());
    gauge.resize(size);
    gauge.setRange(min, max);
    gauge.setValue(value);
    const QImage image = Render(gauge);

    const int d = qMin(size.width(), size.height());
    // The radius matches the outer rect's one-pixel inset: a side of 115 gives 56.5, a side of 100
    // gives 49.
    const double centre = d / 2.0, radius = (d - 2) / 2.0;
    for (const Probe &p : probes) {
        const QColor got = At(image, centre, p.angle, p.radius * radius);
        if (got != p.colour)
            QFAIL(qPrintable(QString("angle %1, radius %2: got %3, want %4")
                                 .arg(p.angle)
                                 .arg(p.radius)
                                 .arg(got.name(), p.colour.name())));
    }
    // The bottom-right corner lies outside the circle in every row, so only the Window colour
    // (red) may appear there.
    QCOMPARE(image.pixelColor(size.width() - 1, size.height() - 1), QColor(Qt::red));
}

void RoundGaugeTest::repaintRules() {
    StepRecorder gauge;
    gauge.resize(115, 115);
    gauge.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gauge));
    // Flushes the first show's paints so they are not counted against the first case.
    QCoreApplication::processEvents();

    const QGradientStops stops{{0.0, Qt::green}, {1.0, Qt::red}};
    // Each case runs on the state the cases before it left, so their order matters: the first 150
    // clamps to 100, after which setValue(100) changes nothing, yet 150 again still repaints.
    const struct {
        const char *what;
        std::function<void()> act;
        bool repaints;
    } cases[] = {
        {"setValue(150)", [&] { gauge.setValue(150.0); }, true},
        {"setValue(100) at 100", [&] { gauge.setValue(100); }, false},
        {"setValue(150) again", [&] { gauge.setValue(150.0); }, true},
        {"setRange unchanged", [&] { gauge.setRange(0, 100); }, true},
        {"setMinimum unchanged", [&] { gauge.setMinimum(0); }, true},
        {"setMaximum unchanged", [&] { gauge.setMaximum(100); }, true},
        {"setNullPosition same", [&] { gauge.setNullPosition(90); }, false},
        {"setNullPosition", [&] { gauge.setNullPosition(0); }, true},
        {"setBarStyle same", [&] { gauge.setBarStyle(QRoundProgressBar::Ring); }, false},
        {"setBarStyle", [&] { gauge.setBarStyle(QRoundProgressBar::Pie); }, true},
        {"setOutlinePenWidth same", [&] { gauge.setOutlinePenWidth(1); }, false},
        {"setOutlinePenWidth", [&] { gauge.setOutlinePenWidth(2); }, true},
        {"setDataPenWidth same", [&] { gauge.setDataPenWidth(1); }, false},
        {"setDataPenWidth", [&] { gauge.setDataPenWidth(3); }, true},
        {"setFormat same", [&] { gauge.setFormat("%p%"); }, false},
        {"setFormat", [&] { gauge.setFormat("%v"); }, true},
        {"setDecimals same", [&] { gauge.setDecimals(1); }, false},
        {"setDecimals negative", [&] { gauge.setDecimals(-1); }, false},
        {"setDecimals", [&] { gauge.setDecimals(2); }, true},
        {"resetFormat", [&] { gauge.resetFormat(); }, true},
        {"resetFormat when empty", [&] { gauge.resetFormat(); }, true},
        {"setInnerOuterRate", [&] { gauge.setInnerOuterRate(0.5f); }, false},
        {"setDataColors empty", [&] { gauge.setDataColors({}); }, false},
        {"setDataColors", [&] { gauge.setDataColors(stops); }, true},
        {"setDataColors same", [&] { gauge.setDataColors(stops); }, false},
    };
    // Three passes rather than one, because a gradient rebuilt during a paint asks for one more
    // paint afterwards.
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    };
    for (const auto &c : cases) {
        settle();  // a gradient rebuild repaints once more after its paint
        gauge.paints = 0;
        c.act();
        settle();
        // paints counts drawBackground, which each paint calls once, so any nonzero count means a
        // repaint.
        if ((gauge.paints > 0) != c.repaints) QFAIL(c.what);
    }
    QCOMPARE(gauge.innerOuterRate(), 0.5f);
}

void RoundGaugeTest::gradientBuiltAtPaint() {
    QRoundProgressBar gauge;
    gauge.resize(115, 115);
    gauge.setDataColors({{0.0, Qt::green}, {0.25, Qt::yellow}, {1.0, Qt::red}});
    // The setter only stores the stops; the palette keeps its plain highlight until a paint.
    QVERIFY(!gauge.palette().highlight().gradient());  // not in the setter

    Render(gauge);
    const QGradient *g = gauge.palette().highlight().gradient();
    QVERIFY(g);
    QCOMPARE(g->type(), QGradient::ConicalGradient);
    QCOMPARE(g->coordinateMode(), QGradient::StretchToDeviceMode);
    QCOMPARE(static_cast<const QConicalGradient *>(g)->angle(), 90.0);
    QCOMPARE(static_cast<const QConicalGradient *>(g)->center(), QPointF(0.5, 0.5));
    // The stops are mirrored to 1 - position, so yellow at 0.25 moves to 0.75, making the colours
    // run clockwise from the null position, as the value sector does.
    const QGradientStops clockwise{{0.0, Qt::red}, {0.75, Qt::yellow}, {1.0, Qt::green}};
    QCOMPARE(g->stops(), clockwise);
    // All three colour groups get the gradient, so the value is drawn with it whether the widget
    // is active, inactive or disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        QVERIFY(gauge.palette().brush(group, QPalette::Highlight).gradient());

    // A new null position turns the gradient with it, at the next paint.
    gauge.setNullPosition(0);
    // Straight after the setter, the gradient still has the old 90 degree angle; only the render
    // below turns it to 0.
    QCOMPARE(static_cast<const QConicalGradient *>(gauge.palette().highlight().gradient())->angle(),
             90.0);
    Render(gauge);
    QCOMPARE(static_cast<const QConicalGradient *>(gauge.palette().highlight().gradient())->angle(),
             0.0);
}

QTEST_MAIN(RoundGaugeTest)
#include "test_roundgauge.moc"
