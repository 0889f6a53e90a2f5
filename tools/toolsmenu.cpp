/*
 * Builds the tools page from absolutely placed widgets, each put at a fixed offset from the right
 * or bottom edge of the widget before it, so moving one widget shifts everything chained after it.
 * The constructor builds the settings area, then the erase panel, and then the overlay, which must
 * come last so that it lies on top; only after that does it set the unit images and lock the
 * settings. Refrash points ToolsIniPath at the selected drive's settings file and fills the
 * widgets from it through RWIniFine, which uses kSettingsFields to map file keys to widgets in
 * both directions. SendMeail copies the account widgets into a MailAccount for SendTestMail and
 * reports the outcome in an alert box.
 */
#include "toolsmenu.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVector>
#include <memory>

#include "drivefiles.h"
#include "drivereads.h"
#include "driverules.h"
#include "notservedoverlay.h"
#include "plainfile.h"
#include "settingslines.h"
#include "testmail.h"
#include "windowspacer.h"

namespace {

const char kCaptionGrey[] = "#797979";
const char kBlack[] = "#000000";
const char kWhite[] = "#FFFFFF";
const char kNoticeColor[] = "#C12000";

// The height of every edit, switch and row caption, so the widgets on one row share a top and a
// bottom edge.
constexpr int kRowHeight = 24;
constexpr int kLeftColumn = 63;
constexpr int kLimitEditWidth = 40;
constexpr int kExplanationWidth = 220;
// The black erase panel starts at y 345 on the page and is 100 high, which puts its bottom edge at
// 445.
constexpr int kErasePanelTop = 345, kErasePanelHeight = 100;

QFont BoldFont() {
    return QFont(QStringLiteral("Arial Bold"), 9, 15);
}

// The edge in the parent's coordinates. It is only correct once the widget has its final size,
// which is why Caption sizes the label before it returns.
int Right(const QWidget *w) {
    return w->x() + w->width();
}
int Bottom(const QWidget *w) {
    return w->y() + w->height();
}

// A caption at (x, y); height 0 keeps the height its text gives it.
QLabel *Caption(ToolsMenu *page, QWidget *parent, const QString &text, const QFont &font,
                const char *colour, int x, int y, int height = 0) {
    auto *label = new QLabel(text, parent);
    page->SetWordFont(label, font, QColor(colour));
    if (height > 0) label->setFixedHeight(height);
    label->move(x, y);
    return label;
}

// The label takes exactly the image's size, so anything placed from Right() or Bottom() of it
// follows the image's dimensions.
QLabel *Picture(QWidget *parent, const char *path, int x, int y) {
    auto *label = new QLabel(parent);
    const QPixmap image(QString::fromLatin1(path));
    label->setPixmap(image);
    label->setFixedSize(image.size());
    label->move(x, y);
    return label;
}

// An image button: its image as icon, button and icon the image's size.
QPushButton *ImageButton(QWidget *parent, const char *path, int x, int y) {
    auto *button = new QPushButton(parent);
    const QPixmap image(QString::fromLatin1(path));
    button->setIcon(QIcon(image));
    button->setFixedSize(image.size());
    button->setIconSize(image.size());
    button->move(x, y);
    return button;
}

// Only the icon changes; the button keeps its fixed size, which is how both unit buttons keep the
// shared "off" size when they switch images.
void SetButtonImage(QPushButton *button, const char *path) {
    button->setIcon(QIcon(QPixmap(QString::fromLatin1(path))));
}

// Every field is kRowHeight high, and only the numeric limit fields centre their text.
QLineEdit *Field(QWidget *parent, int width, int x, int y, bool centred) {
    auto *edit = new QLineEdit(parent);
    edit->setFixedSize(width, kRowHeight);
    if (centred) edit->setAlignment(Qt::AlignCenter);
    edit->move(x, y);
    return edit;
}

QCheckBox *Switch(QWidget *parent, int x, int y) {
    auto *box = new QCheckBox(parent);
    box->setFixedSize(kRowHeight, kRowHeight);
    box->move(x, y);
    return box;
}

}  // namespace

// The order matters: Lock and UseCelsius use widgets created by the build steps, and the overlay
// has to be the last child created so that, when shown, it covers the rest.
ToolsMenu::ToolsMenu(QWidget *parent) {
    BuildSettingsArea(parent);
    BuildErasePanel(parent);
    BuildOverlay(parent);
    UseCelsius(true);
    Lock(true);
}

// The widgets are laid out in chains: each position comes from Right() or Bottom() of an earlier
// widget, so a different font or image size moves everything after it in the chain.
void ToolsMenu::BuildSettingsArea(QWidget *page) {
    const QLabel *alertIcon = Picture(page, ":/image/image/Tools/icon_alert.png", 64, 28);
    const QLabel *alert =
        Caption(this, page, QStringLiteral("Alert"), QFont(QStringLiteral("Arial Bold"), 14, 15),
                kNoticeColor, Right(alertIcon) + 7, 25);
    QLabel *explanation =
        Caption(this, page,
                QStringLiteral("Tandel Kestrelwatch sends appointed emails an alart\n"
                               "once the disk figuers reach the set paramelers"),
                QFont(QStringLiteral("Arial Regular"), 6, 15), kCaptionGrey, Right(alert) + 20, 28);
    // This fixed width replaces the width of the text. The right column's x is taken from it, so
    // changing it moves the switch, Edit, Save and the whole account block.
    explanation->setFixedWidth(kExplanationWidth);

    // Left column: the alert limits. A grey caption or an edit follows the widget
    // before it on the same row.
    auto greyAfter = [&](const QString &text, const QWidget *before, int gap) {
        // Example: if the widget before spans x 100 to 140 and the gap is 12, the caption starts
        // at x 152 and shares that widget's y.
        return Caption(this, page, text, BoldFont(), kCaptionGrey, Right(before) + gap, before->y(),
                       kRowHeight);
    };
    auto editAfter = [&](const QWidget *before, int gap) {
        return Field(page, kLimitEditWidth, Right(before) + gap, before->y(), true);
    };
    // The first row: 29 below the alert icon's bottom edge. The icon's top is at 28, so the row's
    // y is 57 plus the image height.
    const QLabel *temperature = Caption(this, page, QStringLiteral("Temperature"), BoldFont(),
                                        kBlack, kLeftColumn, Bottom(alertIcon) + 29, kRowHeight);
    // A row caption under the one before, in Temperature's font.
    auto rowCaption = [&](const QString &text, const QWidget *above) {
        // Each row starts 18 below the caption above it. With the fixed height of 24, rows are
        // therefore 42 apart, for example Capacity at Temperature's y + 42.
        return Caption(this, page, text, temperature->font(), kBlack, kLeftColumn,
                       Bottom(above) + 18, kRowHeight);
    };
    // Both unit buttons take the size of the "off" image.
    const QSize unitSize = QPixmap(QStringLiteral(":/image/image/Tools/temp_c_off.png")).size();
    // ImageButton sizes the button to its own image; that size is then replaced by unitSize, so
    // the on and off images of either unit share one footprint.
    auto unitButton = [&](const char *image, int x, int y) {
        QPushButton *button = ImageButton(page, image, x, y);
        button->setFlat(true);
        button->setFixedSize(unitSize);
        button->setIconSize(unitSize);
        return button;
    };
    // 3 below the row's top. The "on" image here is set again by UseCelsius(true) in the
    // constructor.
    CelsiusButton = unitButton(":/image/image/Tools/temp_c_on.png", Right(temperature) + 12,
                               temperature->y() + 3);
    FahrenheitButton = unitButton(":/image/image/Tools/temp_f_off.png", Right(CelsiusButton) + 7,
                                  CelsiusButton->y());
    // Above is on Temperature's row, after the two unit buttons.
    const QLabel *above = Caption(this, page, QStringLiteral("Above"), BoldFont(), kCaptionGrey,
                                  Right(FahrenheitButton) + 12, temperature->y(), kRowHeight);
    AboveEdit = editAfter(above, 5);
    // Under's caption goes 12 after AboveEdit, and UnderEdit goes 5 after that caption.
    UnderEdit = editAfter(greyAfter(QStringLiteral("Under"), AboveEdit, 12), 5);

    const QLabel *capacity = rowCaption(QStringLiteral("Capacity"), temperature);
    CapacityEdit = editAfter(capacity, 12);
    greyAfter(QStringLiteral("GB"), CapacityEdit, 5);

    const QLabel *health = rowCaption(QStringLiteral("Health Status"), capacity);
    HealthEdit = editAfter(health, 12);
    greyAfter(QStringLiteral("%"), HealthEdit, 5);

    const QLabel *lifespan = rowCaption(QStringLiteral("Lifespan Estimation"), health);
    LifeYearEdit = editAfter(lifespan, 12);
    // The day field follows the "Years" caption, so the row reads: field, Years, field, Days.
    LifeDayEdit = editAfter(greyAfter(QStringLiteral("Years"), LifeYearEdit, 5), 12);
    greyAfter(QStringLiteral("Days"), LifeDayEdit, 5);

    const QLabel *refresh = rowCaption(QStringLiteral("Refresh by"), lifespan);
    RefreshEdit = editAfter(refresh, 12);
    // The unit choice sits 5 to the right of the refresh field, on the same row.
    RefreshUnitCombo = new QComboBox(page);
    RefreshUnitCombo->addItems(
        {QStringLiteral("Day"), QStringLiteral("Month"), QStringLiteral("Year")});
    RefreshUnitCombo->setFont(BoldFont());
    RefreshUnitCombo->setFixedSize(60, kRowHeight);
    RefreshUnitCombo->move(Right(RefreshEdit) + 5, refresh->y());

    // Right column: the switch, Edit and Save, and the mail account.
    const int switchX = explanation->x() + kExplanationWidth + 35;
    // The right column begins 35 to the right of the explanation's fixed 220-wide box, at the same
    // height as the explanation.
    EnableAlertBox = Switch(page, switchX, 28);
    const QLabel *enable =
        Caption(this, page, QStringLiteral("Enable Alert Function"), temperature->font(), kBlack,
                Right(EnableAlertBox) + 8, EnableAlertBox->y(), kRowHeight);
    EditButton = ImageButton(page, ":/image/image/Tools/button_edit.png", Right(enable) + 30,
                             EnableAlertBox->y());
    // Save starts with its "invalid" image; Lock changes only whether it is enabled, never its
    // image.
    SaveButton = ImageButton(page, ":/image/image/Tools/button_save_invalid.png",
                             Right(EditButton) + 8, EditButton->y());

    // From is on Temperature's row, aligned under the alert switch.
    QLabel *from = Caption(this, page, QStringLiteral("From"), BoldFont(), kCaptionGrey,
                           EnableAlertBox->x(), temperature->y());
    // This 37 by 24 size is the one that every account caption made by accountCaption copies.
    from->setFixedSize(37, kRowHeight);
    const QFont fromFont = from->font();
    const QSize captionSize = from->size();
    // From is 265 wide, and To and Host take the same width from addressSize.
    FromEdit = Field(page, 265, Right(from) + 9, from->y(), false);
    const QSize addressSize = FromEdit->size();
    // A caption of the account block: From's font and size.
    auto accountCaption = [&](const QString &text, int x, int y) {
        QLabel *label = Caption(this, page, text, fromFont, kCaptionGrey, x, y);
        label->setFixedSize(captionSize);
        return label;
    };

    const QLabel *to = accountCaption(QStringLiteral("To"), from->x(), Bottom(from) + 10);
    ToEdit = Field(page, addressSize.width(), Right(to) + 9, to->y(), false);
    // The heading keeps the size its text gives it and sits 15 below To, in black rather than
    // grey.
    const QLabel *server = Caption(this, page, QStringLiteral("SMTP Server"), fromFont, kBlack,
                                   to->x(), Bottom(to) + 15);
    const QLabel *host = accountCaption(QStringLiteral("Host"), to->x(), Bottom(server) + 10);
    HostEdit = Field(page, addressSize.width(), Right(host) + 9, host->y(), false);
    const QLabel *port = accountCaption(QStringLiteral("Port"), host->x(), Bottom(host) + 10);
    // The port field is narrower (150), leaving room on its row for the SMTPS switch 10 to its
    // right.
    PortEdit = Field(page, 150, Right(port) + 9, port->y(), false);
    SMTPSBox = Switch(page, Right(PortEdit) + 10, port->y());
    // 3 lower than the row, and without a fixed height, so it keeps the height of its text.
    Caption(this, page, QStringLiteral("SMTPS / SSL"), fromFont, kBlack, Right(SMTPSBox) + 8,
            port->y() + 3);
    const QLabel *id = accountCaption(QStringLiteral("ID"), port->x(), Bottom(port) + 10);
    // ID and Password share one row: ID is 100 wide, the Password caption comes 16 after it, and
    // the password field is 85 wide.
    IDEdit = Field(page, 100, Right(id) + 9, id->y(), false);
    const QLabel *password = Caption(this, page, QStringLiteral("Password"), fromFont, kCaptionGrey,
                                     Right(IDEdit) + 16, id->y(), kRowHeight);
    PasswordEdit = Field(page, 85, Right(password) + 9, id->y(), false);
    // The password is shown masked; RWIniFine also never writes it to the settings file.
    PasswordEdit->setEchoMode(QLineEdit::Password);
    // Its right edge lines up with Save's.
    TestMailButton = ImageButton(page, ":/image/image/Tools/button_test_invalid.png",
                                 Right(SaveButton) - 93, Bottom(id) + 20);
}

// The panel has the page's full width, so the page must already be sized when the constructor
// runs.
void ToolsMenu::BuildErasePanel(QWidget *page) {
    auto *panel = new QWidget(page);
    panel->setStyleSheet(QStringLiteral("Background-color:black;"));
    panel->setFixedSize(page->width(), kErasePanelHeight);
    panel->move(0, kErasePanelTop);

    const QLabel *icon = Picture(panel, ":/image/image/Tools/icon_erase.png", 64, 26);
    const QLabel *title =
        Caption(this, panel, QStringLiteral("Security Erase"),
                QFont(QStringLiteral("Arial Bold"), 13, 75), kWhite, Right(icon) + 3, 25);

    EraseProgressBar = new QProgressBar(panel);
    EraseProgressBar->setRange(0, 100);
    // The bar starts at 66; Refrash resets it, and the percentage, to 0 only for a drive that is
    // served.
    EraseProgressBar->setValue(66);
    EraseProgressBar->setTextVisible(false);
    EraseProgressBar->setStyleSheet(
        QStringLiteral("QProgressBar::chunk { background-color: #FFFFFF;}"
                       "QProgressBar { background-color: #03508D;}"));
    EraseProgressBar->setFixedSize(396, 12);
    EraseProgressBar->move(Right(title) + 21, 32);

    // Right edge at the bar's middle; the width "100" gives it holds every percentage.
    ErasePercentLabel = Caption(this, panel, QStringLiteral("100"),
                                QFont(QStringLiteral("Arial Regular"), 14, 15), kWhite, 0, 0);
    // Right alignment keeps shorter values such as "0" ending at the same edge, with the "%" sign
    // placed just after that edge.
    ErasePercentLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ErasePercentLabel->move(
        EraseProgressBar->x() + EraseProgressBar->width() / 2 - ErasePercentLabel->width(), 0);
    // The sign goes 6 past the number's right edge and 10 down, in a smaller font.
    Caption(this, panel, QStringLiteral("%"), QFont(QStringLiteral("Arial Regular"), 8, 15), kWhite,
            Right(ErasePercentLabel) + 6, 10);

    EraseStartButton = ImageButton(panel, ":/image/image/Tools/button_start.png",
                                   Right(EraseProgressBar) + 28, 25);

    const QLabel *warning = Caption(this, panel, QStringLiteral("Warning"),
                                    QFont(QStringLiteral("Arial Regular"), 10, 75), "#CD0000",
                                    icon->x(), Bottom(icon) + 7);
    Caption(this, panel,
            QStringLiteral("When security erase is performed to the target disk. All its cells "
                           "would be marked as empty.\nRestarting it to factory default status. "
                           "Please do not perform such erase to the disk system."),
            QFont(QStringLiteral("Arial Regular"), 8, 15), kCaptionGrey, Right(warning) + 7,
            warning->y());
}

// It is called last in the constructor, so the overlay is created after every other child and lies
// above them.
void ToolsMenu::BuildOverlay(QWidget *page) {
    NotSupportedOverlay = MakeNotServedOverlay(page);
}

// adjustSize has to run after setFont, so the label's size matches its text in the new font;
// Caption and the layout code depend on that size at once.
void ToolsMenu::SetWordFont(QLabel *label, QFont font, QColor color) {
    label->setFont(font);
    label->adjustSize();
    QPalette palette = label->palette();
    palette.setBrush(QPalette::All, label->foregroundRole(), color);
    label->setPalette(palette);
}

void ToolsMenu::Lock(bool locked) {
    // Edit is enabled exactly when everything in lockSet is disabled, and the reverse.
    EditButton->setEnabled(locked);
    QWidget *const lockSet[] = {SaveButton,   EnableAlertBox, CelsiusButton, FahrenheitButton,
                                AboveEdit,    UnderEdit,      CapacityEdit,  HealthEdit,
                                LifeYearEdit, LifeDayEdit,    RefreshEdit,   RefreshUnitCombo,
                                FromEdit,     ToEdit,         HostEdit,      PortEdit,
                                SMTPSBox,     IDEdit,         PasswordEdit,  TestMailButton};
    for (QWidget *w : lockSet) w->setEnabled(!locked);
}

void ToolsMenu::UseCelsius(bool celsius) {
    // CelsiusUnit records the choice, and each button shows its "on" image only when its unit is
    // the chosen one.
    CelsiusUnit = celsius;
    SetButtonImage(CelsiusButton, celsius ? ":/image/image/Tools/temp_c_on.png"
                                          : ":/image/image/Tools/temp_c_off.png");
    SetButtonImage(FahrenheitButton, celsius ? ":/image/image/Tools/temp_f_off.png"
                                             : ":/image/image/Tools/temp_f_on.png");
}

void ToolsMenu::Refrash(const QString &path) {
    // The path is passed to GetIdentifyData in the local 8-bit encoding.
    const QByteArray node = path.toLocal8Bit();
    const std::unique_ptr<IdentifyData> identify = GetIdentifyData(node.constData());
    if (identify) {
        // ToolsIniPath changes only when identify data came back. When the file cannot be read,
        // RWIniFine returns early and the widgets keep what they held.
        ToolsIniPath = GetToolsIniPath(identify.get());
        RWIniFine(false);
    }
    // The drive-served check also runs when identify is null.
    if (!IsServedDrive(identify.get())) {
        NotSupportedOverlay->show();
        return;
    }
    // For a served drive, the erase display is reset to 0 and the overlay is hidden.
    ErasePercentLabel->setText(QStringLiteral("0"));
    EraseProgressBar->setValue(0);
    NotSupportedOverlay->hide();
}

namespace {

// The settings file's keys, in the order the writer puts them after the alert switch.
struct SettingsField {
    // The key exactly as it appears in the file, compared as Latin-1.
    const char *key;
    QLineEdit *ToolsMenu::*edit;  // or, when null, the "SMTPS / SSL" switch
    // False for a key that is read but never written, as for the password below.
    bool written;
};
// The order here is the order of lines on write. Reading matches keys by name, so the file's order
// does not matter when reading.
const SettingsField kSettingsFields[] = {
    {"AboveValue", &ToolsMenu::AboveEdit, true},
    {"UnderValue", &ToolsMenu::UnderEdit, true},
    {"CapacityValue", &ToolsMenu::CapacityEdit, true},
    {"HealthValue", &ToolsMenu::HealthEdit, true},
    {"Life_YearValue", &ToolsMenu::LifeYearEdit, true},
    {"Life_DayValue", &ToolsMenu::LifeDayEdit, true},
    {"RefreshValue", &ToolsMenu::RefreshEdit, true},
    {"FromValue", &ToolsMenu::FromEdit, true},
    {"ToValue", &ToolsMenu::ToEdit, true},
    {"HostValue", &ToolsMenu::HostEdit, true},
    {"PortValue", &ToolsMenu::PortEdit, true},
    {"EnableSMTPS", nullptr, true},
    {"IDValue", &ToolsMenu::IDEdit, true},
    // Read, so an older file still fills the field, but never written: no file keeps it.
    {"PasswordValue", &ToolsMenu::PasswordEdit, false},
};

}  // namespace

bool ToolsMenu::RWIniFine(bool write) {
    if (write) {
        // The first line holds only the alert switch, as "1" or "0", with no key; the keyed lines
        // follow it.
        QByteArray content = EnableAlertBox->isChecked() ? "1\n" : "0\n";
        for (const SettingsField &field : kSettingsFields) {
            if (!field.written) continue;
            // Each line's value is the edit's text read through the member pointer, or "1" or "0"
            // for the SMTPS switch.
            const QString value = field.edit ? (this->*field.edit)->text()
                                             : QLatin1String(SMTPSBox->isChecked() ? "1" : "0");
            content += SettingsKeyLine(QLatin1String(field.key), value);
        }
        // The result is that of WritePlainFile, so false means the file was not written.
        return WritePlainFile(ToolsIniPath, content);
    }

    QByteArray content;
    // With no readable file, nothing changes and the result is false.
    if (!ReadPlainFile(ToolsIniPath, &content)) return false;
    for (const SettingsLine &line : ParseSettingsLines(content)) {
        if (line.isSwitch) {
            // Each switch line sets the alert box, so if there are several, the last one wins.
            EnableAlertBox->setChecked(line.switchOn);
            continue;
        }
        for (const SettingsField &field : kSettingsFields) {
            // Unknown keys match no entry and are skipped. A key that appears twice leaves the
            // later value in place.
            if (line.key != QLatin1String(field.key)) continue;
            if (field.edit)
                (this->*field.edit)->setText(line.value);
            else
                SMTPSBox->setChecked(line.value == QLatin1String("1"));
        }
    }
    return true;
}

// The bool argument is ignored, and the texts go to SendTestMail exactly as typed; the checks on
// host, port and addresses are done there.
void ToolsMenu::SendMeail(bool) {
    MailAccount account;
    account.from = FromEdit->text();
    account.to = ToEdit->text();
    account.host = HostEdit->text();
    account.port = PortEdit->text();
    account.user = IDEdit->text();
    account.password = PasswordEdit->text();
    account.requireTls = SMTPSBox->isChecked();
    // SendTestMail blocks, so this returns only once the send has finished or failed.
    switch (SendTestMail(account)) {
        case MailResult::NoHandle:
            // No handle means nothing was attempted, so no alert is shown.
            return;
        case MailResult::Sent:
            ShowAlertBox(QStringLiteral("Send mail success"), QStringLiteral("Alert"));
            return;
        case MailResult::Refused:
        // A refused send and a failed transfer both show the same alert.
        case MailResult::Failed:
            ShowAlertBox(QStringLiteral("Send mail Fail"), QStringLiteral("Alert"));
            return;
    }
}
