// The one top-level window: title bar, navigation, six page containers.
#pragma once

#include <QMainWindow>
#include <memory>

#include "erasesequence.h"
#include "healthrecoder.h"

class CustomButton;
class PendingOutputs;
class Ui_MainWindow;
class QCloseEvent;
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
    // Hands the recorder what the pages show now; inside a slot, once at the end of the
    // outermost one, so that it never sees a drive change half done.
    void SyncRecorder();

protected:
    void closeEvent(QCloseEvent *event) override;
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

    // Holds the recorder's hand-over back while a slot (or the start-up) runs.
    class HandOverScope;
    int HandOverHold = 0;
    // The system-details page's commands, running from the launch (or the start of the
    // constructor) until the page takes their outputs.
    std::unique_ptr<PendingOutputs> MachineDetails;
    // The drive whose health files and tools settings the pages hold.
    QString FilesDevicePath;
    // The pages this window made: they go with it, and a global naming one is cleared.
    struct {
        DiskInfoMenu *diskInfo = nullptr;
        HealthMenu *health = nullptr;
        SMARTMenu *smart = nullptr;
        ToolsMenu *tools = nullptr;
        SysDetailsMenu *sysDetails = nullptr;
    } OwnPages;

    void CreatePages();
    void ReleasePages();
    void ConnectRecorder();
    // Page switches and drive changes wait while an erase is shown or its commands run.
    bool SwitchRefused() const;
    void HighlightNavigation(CustomButton *page);
    // The drive chosen in the combo box becomes the disk page's current one.
    QString TakeCurrentPath();
    // Loads the health files and tools settings of the current drive (DeviceChang's work).
    void LoadDriveFiles();
    // Ends the erase sequence, then the recorder; before the window goes.
    void Shutdown();
    bool ShutdownBegun = false;
    RecorderSettings CurrentRecorderSettings() const;
};

// Every slot opens one, so every slot ends with the hand-over; nested ones (a combo box
// firing in the middle of a refresh, a result handled during a message box) wait for
// the outermost.
class MainWindow::HandOverScope {
public:
    explicit HandOverScope(MainWindow *window) : window_(window) { ++window_->HandOverHold; }
    ~HandOverScope() {
        if (--window_->HandOverHold == 0) window_->SyncRecorder();
    }
    HandOverScope(const HandOverScope &) = delete;
    HandOverScope &operator=(const HandOverScope &) = delete;

private:
    MainWindow *window_;
};
