// The tools page: alert limits, temperature unit, "Refresh by", the SMTP account of the
// test mail, and the secure-erase panel. Locked until Edit; Save writes the drive's
// tools settings file.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

class ToolsMenu {
public:
    // parent must already have its final size: the overlay and the erase panel are
    // sized and placed from it.
    explicit ToolsMenu(QWidget *parent);

    // Font, size from text, foreground colour in all colour groups; alignment untouched.
    void SetWordFont(QLabel *label, QFont font, QColor color);
    // locked: Edit enabled and every setting, the unit buttons, Save and the test-mail
    // button disabled; the reverse when unlocked. The erase button is in neither set.
    void Lock(bool locked);
    void UseCelsius(bool celsius);
    // Shows the drive at path: its settings file, and the notice for other drives.
    void Refrash(const QString &path);
    // true: writes the settings file from the widgets (false when it could not be
    // written); false: fills the widgets from the file, when there is one.
    bool RWIniFine(bool write);
    // Sends the fixed test message through the account on the page and says how it went.
    void SendMeail(bool);

    QWidget *NotSupportedOverlay = nullptr;
    QPushButton *CelsiusButton = nullptr;
    QPushButton *FahrenheitButton = nullptr;
    QPushButton *EditButton = nullptr;
    QPushButton *SaveButton = nullptr;
    QPushButton *EraseStartButton = nullptr;
    bool CelsiusUnit = true;
    QCheckBox *EnableAlertBox = nullptr;
    QLineEdit *AboveEdit = nullptr;
    QLineEdit *UnderEdit = nullptr;
    QLineEdit *CapacityEdit = nullptr;
    QLineEdit *HealthEdit = nullptr;
    QLineEdit *LifeYearEdit = nullptr;
    QLineEdit *LifeDayEdit = nullptr;
    QLineEdit *RefreshEdit = nullptr;
    QComboBox *RefreshUnitCombo = nullptr;
    QLineEdit *FromEdit = nullptr;
    QLineEdit *ToEdit = nullptr;
    QLineEdit *HostEdit = nullptr;
    QLineEdit *PortEdit = nullptr;
    QCheckBox *SMTPSBox = nullptr;
    QLineEdit *IDEdit = nullptr;
    QLineEdit *PasswordEdit = nullptr;
    QPushButton *TestMailButton = nullptr;
    QProgressBar *EraseProgressBar = nullptr;
    QLabel *ErasePercentLabel = nullptr;
    QString ToolsIniPath;

private:
    void BuildSettingsArea(QWidget *page);
    void BuildErasePanel(QWidget *page);
    void BuildOverlay(QWidget *page);
};
