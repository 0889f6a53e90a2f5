// Draws every file of the "back" resource bundle into a folder and writes its .qrc.
// Usage: kw_bundlemaker <output folder>
#include <png.h>

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextStream>
#include <QtEndian>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include "artwork.h"

namespace {

QString gOut;
QStringList gFiles;  // paths inside the bundle, in order of writing

// Creates the parent folder of the file and records the relative path only if that succeeds, so
// the .qrc lists the files in the order they were written. The path is recorded before any bytes
// are written, but a failed write clears the ok chain in main, which then skips SaveQrc.
bool Ensure(const QString &relative) {
    const QString path = gOut + "/" + relative;
    if (!QDir().mkpath(QFileInfo(path).path())) {
        std::fprintf(stderr, "cannot create folder for %s\n", qPrintable(path));
        return false;
    }
    gFiles << relative;
    return true;
}

// libpng reports its errors by a jump back here; nothing in this function lives across
// the jump.
bool WriteRows(png_structp png, png_infop info, FILE *file, const QImage &rows, int colorType) {
    // setjmp returns 0 on the direct call. It returns nonzero only when libpng jumps back after an
    // error, and then false goes to WritePng, which still frees the structs.
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(rows.width()), png_uint_32(rows.height()), 8, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    // This is the highest zlib level. With no row filters, the file size depends on zlib alone.
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    // After the conversion, each scanline's bytes match the colour type given to IHDR: 4 bytes per
    // pixel for RGBA and 3 for RGB. For example, an 800-pixel RGBA row is 3200 bytes.
    for (int y = 0; y < rows.height(); ++y) png_write_row(png, rows.constScanLine(y));
    png_write_end(png, nullptr);
    return true;
}

// 8-bit RGBA, or RGB for an image without alpha channel, every row unfiltered. The
// program decodes the full-size pictures before its window can show; undoing the Paeth and
// Up filters that Qt's writer picks doubles that time, and these flat drawings compress as
// small without them.
bool WritePng(FILE *file, const QImage &image) {
    // This follows the image format, not the pixels. A format that carries alpha is written as
    // RGBA even if every pixel is opaque.
    const bool alpha = image.hasAlphaChannel();
    const QImage rows =
        image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool ok =
        info && WriteRows(png, info, file, rows, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB);
    // This runs on every path, including a creation failure and a libpng error caught by setjmp.
    png_destroy_write_struct(&png, &info);
    return ok;
}

bool SavePng(const QString &relative, const QImage &image) {
    if (!Ensure(relative)) return false;
    const QString path = gOut + "/" + relative;
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    bool ok = file && WritePng(file, image);
    // fclose is checked because buffered bytes are written out on close. A failed close turns the
    // whole save into a failure.
    if (file && std::fclose(file) != 0) ok = false;
    if (!ok) std::fprintf(stderr, "%s: cannot write the image\n", qPrintable(relative));
    return ok;
}

// Qt's icon writer stores one image per file; join several single-image files into one.
bool SaveIco(const QString &relative, const std::vector<int> &sides) {
    // Each encoded file has a 6-byte header (reserved, type, count) followed by one 16-byte
    // directory entry. Bytes 8 to 11 of the entry hold the data size, and bytes 12 to 15 hold the
    // data offset.
    struct Entry {
        QByteArray dir;   // 16-byte directory entry
        QByteArray data;  // the image's bitmap or PNG data
    };
    std::vector<Entry> entries;
    for (int side : sides) {
        QBuffer single;
        single.open(QIODevice::WriteOnly);
        QImageWriter writer(&single, "ico");
        if (!writer.write(art::AppIcon(side))) {
            std::fprintf(stderr, "ico %d: %s\n", side, qPrintable(writer.errorString()));
            return false;
        }
        const QByteArray bytes = single.data();
        // 22 bytes is the header plus one entry. The size and offset then sit at 6+8=14 and
        // 6+12=18.
        if (bytes.size() < 22) return false;
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + 14);
        const quint32 offset = qFromLittleEndian<quint32>(bytes.constData() + 18);
        // Rejects an entry whose data would run past the end of its own buffer.
        if (offset + size > quint32(bytes.size())) return false;
        entries.push_back({bytes.mid(6, 16), bytes.mid(offset, size)});
    }
    QByteArray ico(6, '\0');
    // Type 1 marks an icon, as opposed to a cursor. The count at bytes 4 and 5 is the number of
    // joined images.
    qToLittleEndian<quint16>(1, ico.data() + 2);
    qToLittleEndian<quint16>(quint16(entries.size()), ico.data() + 4);
    // The data follows all directory entries. With the five sides from main, the first image
    // starts at 6+16*5=86, and each later image starts where the previous one's data ends.
    quint32 offset = 6 + 16 * quint32(entries.size());
    for (Entry &e : entries) {
        // The entry is copied as written, and only its offset field is rewritten for its new place
        // in the joined file.
        qToLittleEndian<quint32>(offset, e.dir.data() + 12);
        ico += e.dir;
        offset += quint32(e.data.size());
    }
    for (const Entry &e : entries) ico += e.data;

    // The folder is made and the path recorded only after every size has been encoded.
    if (!Ensure(relative)) return false;
    QFile file(gOut + "/" + relative);
    return file.open(QIODevice::WriteOnly) && file.write(ico) == ico.size();
}

bool SavePolicy(const QString &relative) {
    if (!Ensure(relative)) return false;
    QPdfWriter pdf(gOut + "/" + relative);
    pdf.setTitle("Kestrelwatch licence and intellectual property policy");
    pdf.setCreator("Kestrelwatch");
    pdf.setPageSize(QPageSize(QPageSize::A4));
    // At 300 dots per inch, pdf.width() and the gaps passed to block are in device pixels, so a
    // gap of 60 is a fifth of an inch. Font sizes stay in points.
    pdf.setResolution(300);
    QPainter p;
    if (!p.begin(&pdf)) return false;

    const qreal width = pdf.width();
    qreal y = 0;
    // Draws wrapped text at the running y across the full page width. It measures the text with
    // the same box and flags so y moves down by exactly the drawn height plus the gap. The
    // 100000-high box leaves the height effectively unlimited, and no page break is made.
    auto block = [&](const QString &text, int points, bool bold, const QColor &color, qreal after) {
        QFont font("Liberation Sans");
        font.setPointSizeF(points);
        font.setBold(bold);
        p.setFont(font);
        p.setPen(color);
        const QRectF box(0, y, width, 100000);
        const QRectF used = p.boundingRect(box, Qt::TextWordWrap, text);
        p.drawText(box, Qt::TextWordWrap, text);
        y += used.height() + after;
    };
    const QColor heading = art::kHeading;
    const QColor body(0x33, 0x33, 0x33);
    block("Tandel Kestrelwatch", 20, true, heading, 20);
    block("Licence and Intellectual Property Policy", 14, true, body, 60);

    const char *sections[][2] = {
        {"1. What this covers",
         "This policy applies to the Kestrelwatch drive health utility, its pictures, its "
         "documents and any update of them supplied by Tandel (\"the software\")."},
        {"2. Your licence",
         "Tandel grants you a free, non-exclusive and non-transferable licence to install the "
         "software on any number of computers that you own or manage, and to use it to watch "
         "the health of the drives in them. You may make copies for backup."},
        {"3. What you may not do",
         "You may not sell or rent the software, remove its notices, or present it as the "
         "work of anyone else. Pictures, names and marks in the software may not be used "
         "apart from it."},
        {"4. Intellectual property",
         "The software, its design, its pictures and the names Tandel and Kestrelwatch are "
         "the property of Tandel and are protected by copyright and trade mark law. This "
         "licence gives you no right in them beyond its own terms."},
        {"5. Your data",
         "The software reads the identity and health data of your drives and keeps its "
         "history and settings in files on your own computer. It sends a mail only when you "
         "ask it to, to the server you enter."},
        {"6. No warranty",
         "The software reports what your drives say about themselves. Health and lifespan "
         "figures are estimates. The secure erase destroys all data on the chosen drive. "
         "The software is supplied as it is, without warranty of any kind, and Tandel is "
         "not liable for lost data or other damage from its use."},
        {"7. Ending the licence",
         "The licence ends when you break its terms; you then remove every copy of the "
         "software."},
    };
    // Each section draws a bold heading in the heading colour, with a small gap, then its body
    // text, with a larger gap before the next section.
    for (const auto &section : sections) {
        block(section[0], 11, true, heading, 12);
        block(section[1], 10, false, body, 40);
    }
    y += 40;
    block("Questions about this policy: contact Tandel support.", 9, false,
          QColor(0x79, 0x79, 0x79), 0);
    // end() finishes the PDF, and its result is the function's result.
    return p.end();
}

bool SaveQrc() {
    // The .qrc sits at the folder root and is not passed through Ensure, so it does not list
    // itself. The listed paths are relative to it, and the "/" prefix makes each file available at
    // ":/" plus its path.
    QFile file(gOut + "/back.qrc");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QTextStream out(&file);
    out << "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
    for (const QString &f : gFiles) out << "    <file>" << f << "</file>\n";
    out << "</qresource>\n</RCC>\n";
    return out.status() == QTextStream::Ok;
}

}  // namespace

int main(int argc, char *argv[]) {
    // QGuiApplication must exist before QPainter, fonts and QPdfWriter are used. Because it is
    // built first, it also strips its own recognised options from argc and argv before the count
    // is checked.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        // Exit code 2 means bad usage, and 1 means a bundle that was not completed.
        return 2;
    }
    gOut = QString::fromLocal8Bit(argv[1]);

    using art::Glyph;
    using art::PageIcon;
    const QString img = "image/image/";
    // Each save runs only while ok is still true. After the first failure, no further file is
    // written and no .qrc is produced.
    bool ok = SavePolicy("1.pdf");
    ok = ok && SavePng(img + "back.png", art::Background());
    ok = ok && SavePng(img + "index_img.png", art::HomePicture());
    // Five sizes are joined into one icon file with five directory entries.
    ok = ok && SaveIco(img + "tandel.ico", {16, 24, 32, 48, 64});

    const struct {
        const char *name;
        Glyph glyph;
    } title[] = {{"close", Glyph::Close},
                 {"-", Glyph::Minimise},
                 {"info", Glyph::Info},
                 {"home", Glyph::Home}};
    // Each glyph gives a normal and a hover picture, for example icon_close.png and
    // icon_close_push.png. The minimise name yields icon_-.png.
    for (const auto &t : title) {
        ok = ok && SavePng(img + "icon_" + t.name + ".png", art::TitleButton(t.glyph, false));
        ok = ok && SavePng(img + "icon_" + t.name + "_push.png", art::TitleButton(t.glyph, true));
    }

    const struct {
        const char *name;
        PageIcon icon;
        const char *caption;
    } nav[] = {{"Disk-Info", PageIcon::Disk, "Disk Information"},
               {"Health-Status", PageIcon::Health, "Health Status"},
               {"SMART", PageIcon::Smart, "SMART"},
               {"tool", PageIcon::Tool, "Tool"},
               {"System-Details", PageIcon::System, "System Details"}};
    for (const auto &n : nav) {
        // The _push tile is the highlighted version of the same icon and caption.
        ok = ok && SavePng(img + "nav_" + n.name + ".png", art::NavTile(n.icon, n.caption, false));
        ok = ok &&
             SavePng(img + "nav_" + n.name + "_push.png", art::NavTile(n.icon, n.caption, true));
    }

    const struct {
        const char *path;
        PageIcon icon;
        int side;
    } icons[] = {{"DiskInfo/info_icon_Disk.png", PageIcon::Disk, 28},
                 {"DiskInfo/info_icon_temp.png", PageIcon::Temperature, 28},
                 {"DiskInfo/info_icon_disc-drive.png", PageIcon::Partition, 28},
                 {"Health/icon_Health-Status.png", PageIcon::Health, 28},
                 {"Health/icon_clock.png", PageIcon::Clock, 13},
                 {"Health/icon_file.png", PageIcon::File, 24},
                 {"Tools/icon_alert.png", PageIcon::Alert, 25},
                 {"Tools/icon_erase.png", PageIcon::Erase, 25}};
    for (const auto &i : icons) {
        // Only the clock is drawn in the caption grey. Every other icon uses the heading blue.
        const QColor color = i.icon == PageIcon::Clock ? art::kCaption : art::kHeading;
        ok = ok && SavePng(img + i.path, art::Icon(i.icon, i.side, color));
    }

    // Each temperature unit gets an on and an off picture.
    ok = ok && SavePng(img + "Tools/temp_c_on.png", art::UnitButton("C", true));
    ok = ok && SavePng(img + "Tools/temp_c_off.png", art::UnitButton("C", false));
    ok = ok && SavePng(img + "Tools/temp_f_on.png", art::UnitButton("F", true));
    ok = ok && SavePng(img + "Tools/temp_f_off.png", art::UnitButton("F", false));
    ok = ok && SavePng(img + "Tools/button_edit.png", art::ToolButton("Edit", 60, false));
    ok = ok && SavePng(img + "Tools/button_edit_invalid.png", art::ToolButton("Edit", 60, true));
    ok = ok && SavePng(img + "Tools/button_save.png", art::ToolButton("Save", 60, false));
    ok = ok && SavePng(img + "Tools/button_save_invalid.png", art::ToolButton("Save", 60, true));
    ok = ok && SavePng(img + "Tools/button_start.png", art::ToolButton("Start", 60, false));
    // The wider 93-pixel button holds the longer "Test Mail" caption.
    ok = ok &&
         SavePng(img + "Tools/button_test_invalid.png", art::ToolButton("Test Mail", 93, true));

    // The .qrc is written last so that gFiles already holds every file of the bundle.
    ok = ok && SaveQrc();
    if (!ok) {
        std::fprintf(stderr, "bundle not complete\n");
        return 1;
    }
    return 0;
}
