/*
 * Paints every picture of the interface into QImages with QPainter: the window background, the
 * home picture, the application icon, title-bar glyphs, navigation tiles, page icons, and unit and
 * tool buttons. Each public function makes a canvas, calls Prepare for smooth edges and draws at
 * literal pixel coordinates. Page icons and the mark are drawn on a 24-unit grid that DrawIcon and
 * DrawMark scale to the target box, so one set of coordinates serves every size. The shared
 * colours kAmber, kHeading, kCaption, kGround and kGroundDeep recur throughout.
 */
#include "artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace art {
namespace {

// The style hint lets Qt pick another sans-serif face when the named family is absent. Pixel sizes
// fix text height in device pixels rather than points.
QFont Face(int pixelSize, bool bold) {
    QFont font("Liberation Sans");
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// One line of text, left-aligned and centred vertically in its box.
void Caption(QPainter &p, const QRectF &box, const QString &text, int pixelSize, bool bold,
             const QColor &color) {
    p.setPen(color);
    p.setFont(Face(pixelSize, bold));
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
}

// Smooth edges on shapes and text, and smooth scaling of any pixmap drawn.
void Prepare(QPainter &p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

// Icons are drawn on a 24-unit grid and scaled to the box.
void Stroke(QPainter &p, const QColor &color, qreal width = 1.8) {
    // Round caps and joins, and no brush, so later shapes are outlines. The width is in grid
    // units: 1.8 in a 30-pixel box is 1.8 × 30 / 24 = 2.25 pixels.
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
}

// No pen, so a filled shape is not widened by an outline.
void Fill(QPainter &p, const QColor &color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
}

// The outline starts at the bottom tip (12, 20.2), climbs the left lobe to the dip at (12, 7) and
// mirrors it on the right, where every x is 24 minus its left partner's.
QPainterPath Heart() {
    QPainterPath path;
    path.moveTo(12, 20.2);
    path.cubicTo(4.5, 15, 2.2, 10.8, 3.6, 7.6);
    path.cubicTo(5.2, 4.0, 9.8, 3.6, 12, 7.0);
    path.cubicTo(14.2, 3.6, 18.8, 4.0, 20.4, 7.6);
    path.cubicTo(21.8, 10.8, 19.5, 15, 12, 20.2);
    return path;
}

QPainterPath Wrench() {
    QPainterPath head;
    head.addEllipse(QPointF(0, 0), 4.8, 4.8);
    QPainterPath notch;
    notch.addRect(QRectF(-1.9, -6, 3.8, 5.6));
    QPainterPath handle;
    handle.addRoundedRect(QRectF(-1.8, 2, 3.6, 12.5), 1.8, 1.8);
    return head.subtracted(notch).united(handle);
}

// save and restore keep the grid transform, pen and brush from leaking to the caller. The scale
// maps 24 units onto the box, so a 30 by 30 box gives 1.25 pixels per unit.
void DrawIcon(QPainter &p, PageIcon icon, const QRectF &box, const QColor &color) {
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / 24.0, box.height() / 24.0);
    switch (icon) {
        case PageIcon::Disk:
            Stroke(p, color);
            p.drawRoundedRect(QRectF(2.5, 5, 19, 14), 2, 2);
            p.drawLine(QPointF(2.5, 15), QPointF(21.5, 15));
            Fill(p, color);
            p.drawRoundedRect(QRectF(5.5, 8, 7, 4), 0.8, 0.8);
            p.drawEllipse(QPointF(16, 10), 1.3, 1.3);
            p.drawEllipse(QPointF(18.2, 17), 0.9, 0.9);
            p.drawRect(QRectF(5.5, 16.4, 6, 1.2));
            break;
        case PageIcon::Health: {
            Stroke(p, color);
            p.drawPath(Heart());
            Stroke(p, color, 1.5);
            // The pulse runs flat from x 6.5, peaks and dips inside the heart, then runs flat to x
            // 17.5.
            const QPointF pulse[] = {{6.5, 12},    {9.2, 12},    {10.6, 9.2}, {12.6, 15},
                                     {14.2, 10.6}, {15.2, 12.2}, {17.5, 12.2}};
            p.drawPolyline(pulse, 7);
            break;
        }
        // Three filled bars of rising height share a bottom at y 19, above a base line at y 21.
        case PageIcon::Smart:
            Fill(p, color);
            p.drawRoundedRect(QRectF(4.5, 12.5, 3.6, 6.5), 0.8, 0.8);
            p.drawRoundedRect(QRectF(10.2, 8.5, 3.6, 10.5), 0.8, 0.8);
            p.drawRoundedRect(QRectF(15.9, 4.5, 3.6, 14.5), 0.8, 0.8);
            Stroke(p, color);
            p.drawLine(QPointF(2.5, 21), QPointF(21.5, 21));
            break;
        case PageIcon::Tool:
            // Move to the grid centre, turn 45 degrees, then shift 4.6 units back along the turned
            // axis. The wrench spans y -4.8 to 14.5, so its middle at 4.85 ends up near the
            // centre.
            p.translate(12, 12);
            p.rotate(45);
            p.translate(0, -4.6);
            Fill(p, color);
            p.drawPath(Wrench());
            break;
        case PageIcon::System:
            Stroke(p, color);
            p.drawRoundedRect(QRectF(2.5, 3.5, 19, 13), 1.6, 1.6);
            p.drawLine(QPointF(12, 16.5), QPointF(12, 20));
            p.drawLine(QPointF(7.5, 20.5), QPointF(16.5, 20.5));
            Stroke(p, color, 1.3);
            p.drawLine(QPointF(6, 8), QPointF(13, 8));
            p.drawLine(QPointF(6, 11.5), QPointF(17, 11.5));
            break;
        // The tube and bulb are united so one outline is stroked, with no line across their joint.
        // The filled dot and bar show the reading, and the three short marks show the scale.
        case PageIcon::Temperature: {
            QPainterPath outline;
            outline.addRoundedRect(QRectF(9.5, 2.5, 5, 13.5), 2.5, 2.5);
            QPainterPath bulb;
            bulb.addEllipse(QPointF(12, 17.5), 4, 4);
            Stroke(p, color, 1.6);
            p.drawPath(outline.united(bulb));
            Fill(p, color);
            p.drawEllipse(QPointF(12, 17.5), 2, 2);
            p.drawRect(QRectF(11.25, 8, 1.5, 9));
            Stroke(p, color, 1.2);
            p.drawLine(QPointF(16.5, 5), QPointF(18.5, 5));
            p.drawLine(QPointF(16.5, 8), QPointF(18.5, 8));
            p.drawLine(QPointF(16.5, 11), QPointF(18.5, 11));
            break;
        }
        case PageIcon::Partition:
            Stroke(p, color);
            p.drawEllipse(QPointF(12, 12), 9, 9);
            Fill(p, color);
            // Angles are in sixteenths of a degree: the wedge starts at 12 o'clock, and the
            // negative span runs 120 degrees clockwise.
            p.drawPie(QRectF(6, 6, 12, 12), 90 * 16, -120 * 16);
            p.drawEllipse(QPointF(12, 12), 1.2, 1.2);
            break;
        case PageIcon::Clock:
            Stroke(p, color, 2.2);
            p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
            p.drawLine(QPointF(12, 12), QPointF(12, 6.5));
            p.drawLine(QPointF(12, 12), QPointF(16, 14));
            break;
        case PageIcon::File: {
            Stroke(p, color);
            QPainterPath sheet;
            // A sheet with its top-right corner cut off. The polyline draws the fold, and the
            // arrow below it points down.
            sheet.moveTo(5.5, 2.5);
            sheet.lineTo(14, 2.5);
            sheet.lineTo(19.5, 8);
            sheet.lineTo(19.5, 21.5);
            sheet.lineTo(5.5, 21.5);
            sheet.closeSubpath();
            p.drawPath(sheet);
            const QPointF fold[] = {{14, 2.5}, {14, 8}, {19.5, 8}};
            p.drawPolyline(fold, 3);
            p.drawLine(QPointF(12.5, 10.5), QPointF(12.5, 17.5));
            const QPointF head[] = {{9.5, 14.8}, {12.5, 17.8}, {15.5, 14.8}};
            p.drawPolyline(head, 3);
            break;
        }
        case PageIcon::Alert: {
            Stroke(p, color);
            const QPointF triangle[] = {{12, 3}, {21.8, 20}, {2.2, 20}};
            p.drawPolygon(triangle, 3);
            p.drawLine(QPointF(12, 9.5), QPointF(12, 14));
            Fill(p, color);
            p.drawEllipse(QPointF(12, 17), 1.2, 1.2);
            break;
        }
        case PageIcon::Erase:
            // A second save and restore turn only the eraser, by -35 degrees, so the line under it
            // stays level. The filled part covers 6.5 of its 17 units of length.
            p.save();
            p.translate(11.5, 11);
            p.rotate(-35);
            Fill(p, color);
            p.drawRoundedRect(QRectF(-8.5, -4, 6.5, 8), 1.4, 1.4);
            Stroke(p, color, 1.6);
            p.drawRoundedRect(QRectF(-8.5, -4, 17, 8), 1.6, 1.6);
            p.restore();
            Stroke(p, color, 1.6);
            p.drawLine(QPointF(8, 21), QPointF(21, 21));
            break;
    }
    p.restore();
}

// A padlock in a box, for locked buttons.
void DrawLock(QPainter &p, const QRectF &box, const QColor &color) {
    // Sizes follow the box width only. The shackle arc spans 0 to 180 degrees and its sides drop
    // to the body top at 0.45 of the width; the body is 0.7 of the width tall. In ToolButton's
    // 8-wide box, the body starts 3.6 below the box top and is 5.6 high.
    const qreal w = box.width();
    const QRectF body(box.left(), box.top() + w * 0.45, w, w * 0.7);
    p.setPen(QPen(color, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(box.left() + w * 0.2, box.top(), w * 0.6, w * 0.9), 0, 180 * 16);
    p.drawLine(QPointF(box.left() + w * 0.2, box.top() + w * 0.45),
               QPointF(box.left() + w * 0.2, body.top()));
    p.drawLine(QPointF(box.right() - w * 0.2, box.top() + w * 0.45),
               QPointF(box.right() - w * 0.2, body.top()));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(body, 1, 1);
}

// Draws count circles of radius first + step × i. Alpha falls by 18% of the base per ring and pens
// alternate 2 and 1 wide, so with six rings the last keeps 10% of the alpha.
void DrawRings(QPainter &p, const QPointF &centre, qreal first, qreal step, int count,
               const QColor &color) {
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < count; ++i) {
        QColor c = color;
        c.setAlphaF(color.alphaF() * (1.0 - 0.18 * i));
        p.setPen(QPen(c, i % 2 ? 1.0 : 2.0));
        p.drawEllipse(centre, first + step * i, first + step * i);
    }
}

// The maker's mark: an amber rounded square with a drive and a pulse line.
void DrawMark(QPainter &p, const QRectF &box) {
    // The tile is lighter at the top and darker at the bottom, with corners rounded to 22% of its
    // width. The drive and pulse are then drawn on the same 24-unit grid as the icons.
    QLinearGradient tile(box.topLeft(), box.bottomLeft());
    tile.setColorAt(0, kAmber.lighter(112));
    tile.setColorAt(1, kAmber.darker(108));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(box, box.width() * 0.22, box.width() * 0.22);
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / 24.0, box.height() / 24.0);
    Stroke(p, Qt::white, 1.7);
    p.drawRoundedRect(QRectF(4.5, 6.5, 15, 11), 1.8, 1.8);
    const QPointF pulse[] = {{6.5, 12.5}, {9, 12.5},    {10.4, 9.5}, {12.4, 15.2},
                             {13.8, 11},  {14.8, 12.5}, {17.5, 12.5}};
    Stroke(p, Qt::white, 1.4);
    p.drawPolyline(pulse, 7);
    p.restore();
}

}  // namespace

QImage Canvas(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared to transparent before any drawing.
    image.fill(Qt::transparent);
    return image;
}

QImage Background() {
    QImage image = Canvas(800, 600);
    QPainter p(&image);
    Prepare(p);

    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, 800, 600), 12, 12);
    // Clipping to a 12-pixel rounded rectangle keeps the four corners transparent through every
    // later fill.
    p.setClipPath(shape);

    QLinearGradient ground(0, 0, 0, 600);
    ground.setColorAt(0, kGround.lighter(104));
    ground.setColorAt(1, kGroundDeep);
    p.fillRect(image.rect(), ground);

    // A white glow near the top right, fading to fully transparent at radius 320.
    QRadialGradient glow(QPointF(640, 40), 320);
    glow.setColorAt(0, QColor(255, 255, 255, 120));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(image.rect(), glow);

    // Both ring sets are centred outside the 800 by 600 image, so only arcs show at the top-right
    // and bottom-left corners.
    DrawRings(p, QPointF(720, -60), 110, 34, 6, QColor(255, 255, 255, 150));
    DrawRings(p, QPointF(40, 640), 70, 30, 6, QColor(255, 255, 255, 120));

    // Logo: mark, name and product line.
    DrawMark(p, QRectF(30, 46, 44, 44));
    Caption(p, QRectF(84, 40, 180, 36), "Tandel", 30, true, kHeading);
    Caption(p, QRectF(85, 74, 180, 20), "Kestrelwatch", 13, false, QColor(0x5a, 0x6b, 0x7c));

    // The panel sits on a soft shadow.
    for (int i = 6; i >= 1; --i) {
        // Six rounded rectangles, each i pixels larger on every side and 2 lower, stack their
        // alpha of 7 so the shadow darkens toward the panel. For i = 6 the rectangle is (14, 111,
        // 772, 457).
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(20, 50, 80, 7));
        p.drawRoundedRect(QRectF(20 - i, 115 - i + 2, 760 + 2 * i, 445 + 2 * i), i, i);
    }
    // Clipping is dropped before the white panel, which has the same 760 by 445 size as
    // HomePicture.
    p.setClipping(false);
    p.fillRect(QRect(20, 115, 760, 445), Qt::white);
    return image;
}

QImage HomePicture() {
    QImage image(760, 445, QImage::Format_RGB32);
    QPainter p(&image);
    Prepare(p);

    QLinearGradient ground(0, 0, 760, 445);
    ground.setColorAt(0, QColor(0xff, 0xff, 0xff));
    ground.setColorAt(1, QColor(0xe9, 0xef, 0xf5));
    p.fillRect(image.rect(), ground);
    DrawRings(p, QPointF(530, 230), 120, 36, 6, QColor(3, 80, 141, 40));

    // Names and the line under them.
    Caption(p, QRectF(48, 110, 320, 56), "Tandel", 46, true, kHeading);
    Caption(p, QRectF(50, 166, 320, 40), "Kestrelwatch", 30, false, QColor(0x33, 0x3d, 0x48));
    p.fillRect(QRectF(51, 218, 56, 4), kAmber);
    p.setPen(kCaption);
    p.setFont(Face(14, false));
    p.drawText(QRectF(50, 234, 300, 40), Qt::AlignLeft | Qt::TextWordWrap,
               "Health monitoring for SATA\nsolid-state drives");

    const char *points[] = {"S.M.A.R.T. attributes", "Wear and lifespan", "History and alerts"};
    p.setFont(Face(13, false));
    for (int i = 0; i < 3; ++i) {
        // Three bullet rows 26 pixels apart, at y 296, 322 and 348. Each dot sits 9 below its row
        // top, the middle of the 18-high text box.
        const qreal y = 296 + 26 * i;
        p.setPen(Qt::NoPen);
        p.setBrush(kAmber);
        p.drawEllipse(QPointF(56, y + 9), 3.5, 3.5);
        p.setPen(QColor(0x44, 0x44, 0x44));
        p.drawText(QRectF(68, y, 260, 18), Qt::AlignLeft | Qt::AlignVCenter, points[i]);
    }

    // The product: a 2.5-inch drive seen slightly from above.
    QRadialGradient shadow(QPointF(0, 0), 1);
    // A radial gradient of radius 1 about the origin is drawn into a unit circle under a 210 by 34
    // scale. It becomes a soft ellipse 420 wide and 68 tall, centred at (540, 338).
    shadow.setColorAt(0, QColor(10, 30, 50, 70));
    shadow.setColorAt(1, QColor(10, 30, 50, 0));
    p.save();
    p.translate(540, 338);
    p.scale(210, 34);
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(QPointF(0, 0), 1, 1);
    p.restore();

    p.save();
    // QTransform applies its last call to each point first: the body is squashed to 72% height,
    // sheared, turned 10 degrees and moved to (540, 220), giving the view from slightly above.
    QTransform view;
    view.translate(540, 220);
    view.rotate(-10);
    view.shear(-0.12, 0);
    view.scale(1.0, 0.72);
    p.setTransform(view);
    const QRectF body(-150, -100, 300, 200);
    // Thickness first, then the lid.
    for (int i = 14; i >= 1; --i) {
        // Fourteen copies, each 1.2 lower, are drawn from the deepest up so the nearer ones cover
        // it. lighter(100 + 2i) makes the deepest 28% lighter.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2c, 0x33, 0x3b).lighter(100 + i * 2));
        p.drawRoundedRect(body.translated(0, i * 1.2), 14, 14);
    }
    QLinearGradient lid(body.topLeft(), body.bottomRight());
    lid.setColorAt(0, QColor(0x5b, 0x66, 0x72));
    lid.setColorAt(0.5, QColor(0x3d, 0x46, 0x50));
    lid.setColorAt(1, QColor(0x2a, 0x31, 0x38));
    p.setBrush(lid);
    p.setPen(QPen(QColor(0x77, 0x82, 0x8e), 1.2));
    p.drawRoundedRect(body, 14, 14);
    // Screws.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x85, 0x90, 0x9c));
    // The screws sit 18 units in from each edge of the 300 by 200 body.
    for (const QPointF &c :
         {QPointF(-132, -82), QPointF(132, -82), QPointF(-132, 82), QPointF(132, 82)})
        p.drawEllipse(c, 4, 4);
    // Label.
    const QRectF label(-118, -70, 236, 140);
    QLinearGradient paper(label.topLeft(), label.bottomLeft());
    paper.setColorAt(0, QColor(0xfb, 0xfb, 0xfb));
    paper.setColorAt(1, QColor(0xe4, 0xe8, 0xec));
    p.setBrush(paper);
    p.drawRoundedRect(label, 6, 6);
    p.setBrush(kAmber);
    p.drawRect(QRectF(label.left(), label.top() + 96, label.width(), 10));
    DrawMark(p, QRectF(-104, -58, 30, 30));
    Caption(p, QRectF(-66, -62, 180, 38), "Tandel", 24, true, kHeading);
    Caption(p, QRectF(-104, -18, 210, 24), "SATA III  SSD", 15, true, QColor(0x33, 0x3d, 0x48));
    p.setPen(kCaption);
    p.setFont(Face(11, false));
    p.drawText(QRectF(-104, 6, 210, 18), Qt::AlignLeft | Qt::AlignVCenter,
               "2.5\"  Industrial grade");
    // Connector on the short edge.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1c, 0x20, 0x25));
    // The connector stands past the body's right edge at x 150. Its nine pins, 8.5 apart, run from
    // y -54 to 14 + 4.5 = 18.5, within its span of -60 to 24.
    p.drawRoundedRect(QRectF(150, -60, 12, 84), 3, 3);
    p.setBrush(QColor(0xd8, 0xa9, 0x3a));
    for (int i = 0; i < 9; ++i) p.drawRect(QRectF(153, -54 + i * 8.5, 6, 4.5));
    p.restore();
    return image;
}

QImage AppIcon(int side) {
    QImage image = Canvas(side, side);
    QPainter p(&image);
    Prepare(p);
    // The mark is inset by a sixteenth of the side on each edge: a 64-pixel icon gets a 56-pixel
    // mark, 4 pixels in.
    const qreal inset = side / 16.0;
    DrawMark(p, QRectF(inset, inset, side - 2 * inset, side - 2 * inset));
    return image;
}

QImage TitleButton(Glyph glyph, bool hover) {
    QImage image = Canvas(34, 34);
    QPainter p(&image);
    Prepare(p);
    const QColor color = hover ? QColor(Qt::black) : QColor(0x8a, 0x8a, 0x8a);
    p.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
        case Glyph::Close:
            p.drawLine(QPointF(12, 12), QPointF(22, 22));
            p.drawLine(QPointF(22, 12), QPointF(12, 22));
            break;
        case Glyph::Minimise:
            p.drawLine(QPointF(11.5, 17.5), QPointF(22.5, 17.5));
            break;
        case Glyph::Info:
            p.drawEllipse(QPointF(17, 17), 7.5, 7.5);
            p.drawLine(QPointF(17, 15.8), QPointF(17, 21));
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(QPointF(17, 13), 1.1, 1.1);
            break;
        case Glyph::Home: {
            const QPointF roof[] = {{10.5, 17}, {17, 10.5}, {23.5, 17}};
            p.drawPolyline(roof, 3);
            const QPointF walls[] = {{12.5, 15.5}, {12.5, 23.5}, {21.5, 23.5}, {21.5, 15.5}};
            p.drawPolyline(walls, 4);
            const QPointF door[] = {{15.5, 23.5}, {15.5, 19.5}, {18.5, 19.5}, {18.5, 23.5}};
            p.drawPolyline(door, 4);
            break;
        }
    }
    return image;
}

QImage NavTile(PageIcon icon, const QString &caption, bool highlighted) {
    QImage image = Canvas(100, 74);
    QPainter p(&image);
    Prepare(p);
    QColor ink = kCaption;
    if (highlighted) {
        // The highlighted tile gets an amber gradient, a darker 3-pixel strip along its bottom
        // (rows 71 to 73) and white ink.
        QLinearGradient tile(0, 0, 0, 74);
        tile.setColorAt(0, kAmber.lighter(110));
        tile.setColorAt(1, kAmber);
        p.fillRect(image.rect(), tile);
        p.fillRect(QRect(0, 71, 100, 3), kAmber.darker(115));
        ink = Qt::white;
    }
    DrawIcon(p, icon, QRectF(35, 10, 30, 30), ink);
    p.setPen(ink);
    p.setFont(Face(12, false));
    p.drawText(QRectF(0, 46, 100, 20), Qt::AlignHCenter | Qt::AlignVCenter, caption);
    return image;
}

QImage Icon(PageIcon icon, int side, const QColor &color) {
    QImage image = Canvas(side, side);
    QPainter p(&image);
    Prepare(p);
    DrawIcon(p, icon, QRectF(0, 0, side, side), color);
    return image;
}

QImage UnitButton(const QString &unit, bool on) {
    QImage image = Canvas(20, 20);
    QPainter p(&image);
    Prepare(p);
    if (on) {
        p.setPen(Qt::NoPen);
        p.setBrush(kHeading);
    } else {
        p.setPen(QPen(QColor(0xb4, 0xb4, 0xb4), 1));
        p.setBrush(Qt::white);
    }
    // The circle is inset half a pixel so the 1-pixel pen falls on whole pixels and stays inside
    // the 20-pixel image. When on, it is a filled disc; when off, a grey ring on white.
    p.drawEllipse(QRectF(0.5, 0.5, 19, 19));
    p.setPen(on ? QColor(Qt::white) : QColor(0x9a, 0x9a, 0x9a));
    p.setFont(Face(9, true));
    p.drawText(QRectF(0, 0, 20, 20), Qt::AlignCenter, QString::fromUtf8("\u00b0") + unit);
    return image;
}

QImage ToolButton(const QString &caption, int width, bool locked) {
    QImage image = Canvas(width, 24);
    QPainter p(&image);
    Prepare(p);
    const QRectF face(0.5, 0.5, width - 1, 23);
    QRectF text = face;
    if (locked) {
        p.setPen(QPen(QColor(0xc4, 0xc4, 0xc4), 1));
        p.setBrush(QColor(0xe6, 0xe6, 0xe6));
        p.drawRoundedRect(face, 4, 4);
        DrawLock(p, QRectF(8, 7.4, 8, 8), QColor(0xa0, 0xa0, 0xa0));
        // A locked button is greyed out and shows a padlock at x 8. The text box starts at 16,
        // past the lock, and the caption is centred in what remains.
        text.setLeft(16);
        p.setPen(QColor(0xa0, 0xa0, 0xa0));
    } else {
        QLinearGradient fill(0, 0, 0, 24);
        fill.setColorAt(0, kHeading.lighter(125));
        fill.setColorAt(1, kHeading);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(face, 4, 4);
        p.setPen(Qt::white);
    }
    p.setFont(Face(12, true));
    p.drawText(text, Qt::AlignCenter, caption);
    return image;
}

}  // namespace art
