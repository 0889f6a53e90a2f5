/*
 * Lays out the health page by hand at fixed pixel positions inside the parent and fills it with
 * the drive's figures. Most widgets are placed against ones made before them through Right and
 * Bottom, so the order of construction matters. Refrash reads the drive's identify and SMART data,
 * then either covers the page or shows the wear figures through SetVaule. It then estimates the
 * lifespan from the baseline already loaded and reads the INI again for the next refresh.
 * HealthIni_WriteRead names the drive's history and INI files, which CSVSave appends to and the
 * chart reads through a pointer to HealthCsvPath.
 */
#include "healthmenu.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include "drivefiles.h"
#include "drivereads.h"
#include "driverules.h"
#include "filealert.h"
#include "healthrules.h"
#include "notservedoverlay.h"
#include "painterwidget.h"
#include "plainfile.h"
#include "settingslines.h"

namespace {

const char kHeadingColour[] = "#03508D";
const char kCaptionColour[] = "#797979";
const char kWhiteGround[] = "Background-color:white;";

// Longest lifespan shown in figures: five years of 365 days and one day.
constexpr int kMaxShownLifeDays = 1826;
constexpr int kDaysPerYear = 365;

QFont Regular(int points) {
    return QFont(QStringLiteral("Arial Regular"), points, 15);
}
QFont Bold(int points) {
    return QFont(QStringLiteral("Arial Bold"), points, 75);
}

// Right and Bottom give the first column and row past the widget, in the parent's coordinates; the
// layout below measures from them.
int Right(const QWidget *w) {
    return w->x() + w->width();
}
int Bottom(const QWidget *w) {
    return w->y() + w->height();
}

// Setting the foreground role for every colour group keeps the colour whether the window is active
// or not.
void SetTextColour(QLabel *label, const QColor &colour) {
    QPalette palette = label->palette();
    palette.setBrush(QPalette::All, label->foregroundRole(), colour);
    label->setPalette(palette);
}

// A label in font, sized to its text; coloured when a colour is given.
QLabel *TextLabel(QWidget *parent, const QString &text, const QFont &font,
                  const char *colour = nullptr) {
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    if (colour) SetTextColour(label, QColor(colour));
    // Fitted to text and font at once, so callers can place the label by its size right away.
    label->adjustSize();
    return label;
}

// Sized to its text in width, of the given height, text at the bottom (and right).
QLabel *BottomLabel(QWidget *parent, const QString &text, const QFont &font, int height,
                    Qt::Alignment horizontal, const char *colour = nullptr) {
    QLabel *label = TextLabel(parent, text, font, colour);
    // The height is set after adjustSize: labels placed against one bottom line then keep texts of
    // different fonts on it.
    label->resize(label->width(), height);
    label->setAlignment(horizontal | Qt::AlignBottom);
    return label;
}

// A fixed box with its text at the bottom right: the figure captions and figures.
QLabel *BoxLabel(QWidget *parent, const QString &text, const QFont &font, const QSize &size,
                 const char *colour = nullptr) {
    QLabel *label = TextLabel(parent, text, font, colour);
    label->setFixedSize(size);
    label->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    return label;
}

QLabel *IconLabel(QWidget *parent, const char *resource) {
    auto *label = new QLabel(parent);
    // A resource that cannot be loaded gives a null pixmap, and the label is then of size zero.
    const QPixmap picture(QString::fromLatin1(resource));
    label->setPixmap(picture);
    label->setFixedSize(picture.size());
    return label;
}

// The chunk takes the given colour, the groove a fixed grey; the whole sheet is set each time, so
// a new colour replaces the old one.
QString BarStyle(const char *colour) {
    return QStringLiteral("QProgressBar::chunk { background-color: ") + colour +
           QStringLiteral(";}QProgressBar { background-color: #dfdfdf;}");
}

}  // namespace

HealthMenu::HealthMenu(QWidget *parent) {
    // W and H are read once, so a later resize of parent moves nothing on the page.
    const int W = parent->width();
    const int H = parent->height();

    QLabel *icon = IconLabel(parent, ":/image/image/Health/icon_Health-Status.png");
    icon->move(63, 30);
    QLabel *heading = TextLabel(parent, QStringLiteral("Health Status"), Bold(16), kHeadingColour);
    heading->move(Right(icon) + 7, 30);

    HealthBar = new QProgressBar(parent);
    HealthBar->setRange(0, 100);
    HealthBar->setValue(50);
    HealthBar->setTextVisible(false);
    HealthBar->setStyleSheet(BarStyle(kHeadingColour));
    HealthBar->setFixedSize(370, 15);
    HealthBar->move(63, Bottom(icon) + 42);

    HealthLabel = TextLabel(parent, QStringLiteral("96.12"), Regular(28), kHeadingColour);
    // The figure's bottom sits on the bar's top, its right edge 85 pixels in from the bar's right.
    HealthLabel->move(Right(HealthBar) - 85, HealthBar->y() - HealthLabel->height());
    // The figure stands against its unit, whatever its length.
    HealthLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Taken before any real figure is set; SetVaule widens from this box and returns to it.
    HealthLabelBox = HealthLabel->geometry();
    QLabel *percent = TextLabel(parent, QStringLiteral("%"), Regular(12), kCaptionColour);
    // Placed against the box's right edge, so the unit stays put when SetVaule widens the label to
    // the left.
    percent->move(Right(HealthLabel) + 7, HealthBar->y() - percent->height());

    // Three captions over one another, each with its figure to the right.
    const QSize captionSize(135, 32), figureSize(75, 32);
    const QFont captionFont = Regular(11), figureFont = Regular(16);
    // The first caption starts one caption height above the percent sign's top and each next one
    // at the bottom of the one before: with 32 pixels, at y - 32, y and y + 32.
    int y = percent->y() - captionSize.height();
    // Pointers to the members, so the loop stores each new figure label in its own field, in
    // caption order.
    QLabel **figures[] = {&PowerOnHoursLabel, &PowerCycleLabel, &EraseCountLabel};
    const char *captions[] = {"Power On Hours", "Power Cycle Count", "Erase Count"};
    for (int i = 0; i < 3; ++i) {
        QLabel *caption = BoxLabel(parent, QString::fromLatin1(captions[i]), captionFont,
                                   captionSize, kCaptionColour);
        // 260 pixels in from the right edge, of which caption and figure fill 135 and 75.
        caption->move(W - 260, y);
        *figures[i] = BoxLabel(parent, QStringLiteral("123456"), figureFont, figureSize);
        (*figures[i])->move(Right(caption), y);
        y = Bottom(caption);
    }

    QLabel *lifeHeading = BottomLabel(parent, QStringLiteral("Lifespan Estimation"), Bold(12), 20,
                                      Qt::AlignLeft, kHeadingColour);
    lifeHeading->move(63, Bottom(HealthBar) + 32);
    // Each part of the lifespan row is placed against this line, so icon, figures and units share
    // one bottom whatever their heights.
    const int lifeBottom = Bottom(lifeHeading);
    QLabel *clock = IconLabel(parent, ":/image/image/Health/icon_clock.png");
    clock->move(Right(lifeHeading) + 20, lifeBottom - 13 - 10);
    const QFont lifeFont = Regular(20), unitFont = Regular(11);
    LifeYearsLabel = BottomLabel(parent, QStringLiteral("1234"), lifeFont, 30, Qt::AlignRight);
    LifeYearsLabel->move(Right(clock) + 10, lifeBottom - 30);
    QLabel *years = TextLabel(parent, QStringLiteral("Year"), unitFont);
    years->setAlignment(Qt::AlignBottom);
    years->move(Right(LifeYearsLabel) + 8, lifeBottom - years->height());
    LifeDaysLabel = BottomLabel(parent, QStringLiteral("123"), lifeFont, 30, Qt::AlignRight);
    LifeDaysLabel->move(Right(years) + 18, lifeBottom - 30);
    QLabel *days = TextLabel(parent, QStringLiteral("Days"), unitFont);
    days->setAlignment(Qt::AlignBottom);
    days->move(Right(LifeDaysLabel) + 8, lifeBottom - days->height());

    // An empty label with a grey background, one pixel high, draws the rule.
    auto *separator = new QLabel(parent);
    separator->setStyleSheet(QStringLiteral("QLabel { background-color: #dfdfdf;}"));
    separator->setFixedSize(W - 100, 1);
    separator->move(50, lifeBottom + 22);

    QLabel *displayHeading = BottomLabel(parent, QStringLiteral("Health Monitor Display by"),
                                         Bold(12), 24, Qt::AlignLeft, kHeadingColour);
    displayHeading->move(63, Bottom(separator) + 19);
    DisplayByCombo = new QComboBox(parent);
    DisplayByCombo->addItems(
        {QStringLiteral("Day"), QStringLiteral("Month"), QStringLiteral("Year")});
    DisplayByCombo->setFixedSize(100, 24);
    DisplayByCombo->move(Right(displayHeading) + 15, displayHeading->y());
    RecordingBox = new QCheckBox(QStringLiteral("Activate Recording"), parent);
    RecordingBox->setFixedSize(288, 24);
    RecordingBox->move(Right(DisplayByCombo) + 15, displayHeading->y());

    HealthExportButton = new QPushButton(parent);
    const QPixmap fileIcon(QStringLiteral(":/image/image/Health/icon_file.png"));
    HealthExportButton->setFlat(true);
    HealthExportButton->setIcon(fileIcon);
    HealthExportButton->setIconSize(fileIcon.size());
    HealthExportButton->setFixedSize(fileIcon.size());
    // Lines up with the display row, 19 pixels below the rule and 50 in from the right edge.
    HealthExportButton->move(W - fileIcon.width() - 50, separator->y() + 19);

    HistoryChart = new PainterWidget(parent);
    HistoryChart->RecordingBox = RecordingBox;
    HistoryChart->DisplayByCombo = DisplayByCombo;
    // A pointer, not a copy: the chart can see the path HealthIni_WriteRead sets later, as long as
    // this page lives.
    HistoryChart->PageHealthCsvPath = &HealthCsvPath;
    HistoryChart->setStyleSheet(QString::fromLatin1(kWhiteGround));
    HistoryChart->setFixedSize(W - 2 * 63, H - 209);
    HistoryChart->move(63, H - 209 + 20);

    // Made last so that, shown, it lies over everything else on the page.
    NotSupportedOverlay = MakeNotServedOverlay(parent);
}

void HealthMenu::Refrash(char *path) {
    const std::unique_ptr<IdentifyData> identify = GetIdentifyData(path);
    uint64_t erase = 0;
    // An unserved drive leaves the figures as they were, hidden under the overlay, and erase stays
    // 0.
    if (!IsServedDrive(identify.get())) {
        NotSupportedOverlay->show();
    } else {
        NotSupportedOverlay->hide();
        const std::unique_ptr<SMARTData> smart = GetSMARTData(path);
        const WearFigures f = GetWearFigures(smart.get(), FirmwareRevision(identify.get()));
        SetVaule(f.powerOnHours, f.powerCycles, f.erase, f.health);
        erase = f.erase;
    }
    // The baseline loaded by an earlier INI read; the read below serves the next refresh.
    if (!BaselineErase.isEmpty()) SetlifeDay(EraseIncrease(erase, BaselineErase));
    // A drive without an INI clears BaselineErase here, so the next refresh shows no lifespan
    // until an INI is written.
    HealthIni_WriteRead(false, path);
}

void HealthMenu::SetVaule(unsigned long powerOnHours, unsigned long powerCycles,
                          unsigned long erase, double health) {
    PowerOnHoursLabel->setText(QString::number(powerOnHours));
    PowerCycleLabel->setText(QString::number(powerCycles));
    EraseCountLabel->setText(QString::number(erase));

    // A figure wider than the sample ("99.9667") grows to the left, so that it is never
    // cut and the unit keeps its place.
    HealthLabel->setText(HealthPageText(health));
    // sizeHint gives the width the new text needs in the label's font.
    const int needed = HealthLabel->sizeHint().width();
    // For a box 120 wide at x 300 and a text needing 150, the label moves to x 270 and is 150
    // wide, its right edge still at 420.
    if (needed > HealthLabelBox.width())
        HealthLabel->setGeometry(HealthLabelBox.x() + HealthLabelBox.width() - needed,
                                 HealthLabelBox.y(), needed, HealthLabelBox.height());
    else
        HealthLabel->setGeometry(HealthLabelBox);

    const char *colour = HealthColour(health);
    SetTextColour(HealthLabel, QColor(colour));
    HealthBar->setStyleSheet(BarStyle(colour));
    HealthBar->setValue(HealthBarValue(health));

    // Underscores stand until Refrash calls SetlifeDay, which it does only when a baseline erase
    // count is loaded.
    LifeYearsLabel->setText(QStringLiteral("____"));
    LifeDaysLabel->setText(QStringLiteral("___"));
}

int HealthMenu::SetlifeDay(qint64 increase) {
    const int days = LifespanDays(increase);
    // Figures only for a positive increase and at most 1826 days; 800 days show as 2 years and 70
    // days (800 / 365 = 2, 800 % 365 = 70). Anything else shows dashes, though the days are still
    // returned.
    if (increase > 0 && days <= kMaxShownLifeDays) {
        LifeYearsLabel->setText(QString::number(days / kDaysPerYear));
        LifeDaysLabel->setText(QString::number(days % kDaysPerYear));
    } else {
        LifeYearsLabel->setText(QStringLiteral("----"));
        LifeDaysLabel->setText(QStringLiteral("---"));
    }
    return days;
}

bool HealthMenu::HealthIni_WriteRead(bool write, char *path) {
    const std::unique_ptr<IdentifyData> identify = GetIdentifyData(path);
    const std::unique_ptr<SMARTData> smart = GetSMARTData(path);
    // Read afresh from the drive, not from the labels; only the write uses it.
    const uint64_t erase = GetWearFigures(smart.get(), FirmwareRevision(identify.get())).erase;
    // The names are set before either branch, so even a failed read leaves both paths on this
    // drive's files.
    const HealthFileNames names = GetHealthFileNames(identify.get());
    HealthCsvPath = names.history;
    HealthIniPath = names.ini;

    if (write) {
        // The first line is the bare switch, 1 or 0, the kind of line the read below takes as
        // isSwitch.
        QByteArray ini = RecordingBox->isChecked() ? "1\n" : "0\n";
        ini += SettingsKeyLine(QStringLiteral("Today"),
                               QLocale::c().toString(QDate::currentDate(), "yyyy,MM,dd"));
        ini += SettingsKeyLine(QStringLiteral("Erase"), QString::number(erase));
        ini.chop(1);  // the last line has no line feed
        return WritePlainFile(names.ini, ini);
    }

    QByteArray content;
    if (!ReadPlainFile(names.ini, &content)) {
        // This drive has no baseline and was never switched on: nothing of the last
        // drive's carries over. Setting the box is no click, so nothing is written.
        BaselineDate = QDate();
        BaselineErase.clear();
        RecordingBox->setChecked(false);
        return false;
    }
    // Lines are taken in order, so a later line of a key overwrites an earlier one; other keys are
    // ignored, and a key missing from the file leaves the value held before.
    for (const SettingsLine &line : ParseSettingsLines(content)) {
        if (line.isSwitch) {
            RecordingBox->setChecked(line.switchOn);
        } else if (line.key == QLatin1String("Today")) {
            const QStringList parts = line.value.split(QLatin1Char(','));
            // Fewer than three parts skips the line; a part that is not a number reads as 0, which
            // gives an invalid date.
            if (parts.size() < 3) continue;
            BaselineDate = QDate(parts[0].toInt(), parts[1].toInt(), parts[2].toInt());
        } else if (line.key == QLatin1String("Erase")) {
            BaselineErase = line.value;
        }
    }
    return true;
}

void HealthMenu::CSVSave() {
    // An undefined health has no figure to record.
    if (HealthLabel->text() != QLatin1String(kUndefinedHealthText) &&
        !AppendHistoryRow(HealthCsvPath, HistoryRow(QDateTime::currentDateTime(),
                                                    HealthLabel->text(), EraseCountLabel->text())))
        ReportFileFailure(QString::fromLatin1(kAddHistoryRow), HealthCsvPath);
    HistoryChart->repaint();
}

QString HealthMenu::PrintIdentify(unsigned char *buf, int nwords) {
    // The leading :: calls the free function of the same name; without it the member would call
    // itself.
    return ::PrintIdentify(buf, nwords);
}

// Forwards to the free function, as PrintIdentify does.
uint64_t HealthMenu::GetSMARTValue(unsigned char *buf, unsigned char id, int offset, int width) {
    return ::GetSMARTValue(buf, id, offset, width);
}
