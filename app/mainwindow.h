// The one top-level window: title bar, navigation, six page containers.
#pragma once

#include <QMainWindow>

#include "erasesequence.h"
#include "healthrecoder.h"

class CustomButton;
class Ui_MainWindow;
class QMouseEvent;
class QWidget;

class DiskInfoMenu;
class HealthMenu;
class SMARTMenu;
class ToolsMenu;
class SysDetailsMenu;

// The page objects; null until the window creates them, never deleted.
extern DiskInfoMenu *gDiskInfoMenu;
extern HealthMenu *gHealthMenu;
extern SMARTMenu *gSMARTMenu;
extern ToolsMenu *gTools;
extern SysDetailsMenu *gSysDetails;

class MainWindow : public QMainWindow {
    Q_OBJECT
    friend class MainWindowTestAccess;  // tests reach the members through it

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    void HideWidget();
    // Hands the recorder what the pages show now.
    void SyncRecorder();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private slots:
    void BTNExit();
    void SelectZoomOut();
    void SelectHome();
    void SelectInformation();
    void SelectDiskInfo();
    void SelectHealth();
    void SelectSMART();
    void SelectTools();
    void SelectSysDetails();
    void PartitionTables(int idx);
    void DeviceChang(int idx);
    void ToolsEdit();
    void ToolsSave();
    void ToolsFahSelect();
    void ToolsCelsiusSelect();
    void ToolsEraseStart();
    void SendMail();
    void OutputIdentify();
    void OutputSMART();
    void HealthFile();
    void HealthCeck(bool bdx);
    void readTables(int idx);

private:
    Ui_MainWindow *FormUi;
    CustomButton *ExitButton;
    CustomButton *ZoomOutButton;
    CustomButton *InformationButton;
    CustomButton *HomeButton;
    CustomButton *DiskInfoButton;
    CustomButton *HealthButton;
    CustomButton *SMARTButton;
    CustomButton *ToolsButton;
    CustomButton *SysDetailsButton;
    QWidget *HomeWidget;
    QWidget *DiskInfoWidget;
    QWidget *HealthWidget;
    QWidget *SMARTWidget;
    QWidget *ToolsWidget;
    QWidget *SysDetailsWidget;
    HealthRecoder Recorder;
    // The secure erase under way, if any; its failure report follows the recorder's display.
    EraseSequence Erase{Recorder.EraseProgressActive};
};
