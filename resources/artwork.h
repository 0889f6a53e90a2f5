// Drawing of the bundle's pictures: background, home picture, buttons and icons.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

namespace art {

// The house colours.
const QColor kGround(0xdc, 0xe4, 0xec);
const QColor kGroundDeep(0xc4, 0xd1, 0xde);
const QColor kHeading(0x03, 0x50, 0x8d);
const QColor kCaption(0x79, 0x79, 0x79);
const QColor kAmber(0xe8, 0x9a, 0x1c);
const QColor kInk(0x22, 0x22, 0x22);

enum class Glyph { Close, Minimise, Info, Home };
enum class PageIcon {
    Disk,
    Health,
    Smart,
    Tool,
    System,
    Temperature,
    Partition,
    Clock,
    File,
    Alert,
    Erase
};

// A transparent ARGB canvas.
QImage Canvas(int width, int height);

QImage Background();                          // 800 x 600, rounded transparent corners
QImage HomePicture();                         // 760 x 445, opaque
QImage AppIcon(int side);                     // square window icon
QImage TitleButton(Glyph glyph, bool hover);  // 34 x 34
QImage NavTile(PageIcon icon, const QString &caption, bool highlighted);  // 100 x 74
QImage Icon(PageIcon icon, int side, const QColor &color);
QImage UnitButton(const QString &unit, bool on);                    // 20 x 20
QImage ToolButton(const QString &caption, int width, bool locked);  // width x 24

}  // namespace art
