// The disk-information page and the current-drive state: the drive list, the
// drive and partition combo boxes, identity, features, temperature and space.
#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "blocks.h"
#include "driverules.h"
#include "partitions.h"
#include "wordfont.h"

class QComboBox;
class QLabel;
class QRoundProgressBar;
class QWidget;

class DiskInfoMenu : public QObject {
public:
    static constexpr int kFeatureLabels = 12;

    // Builds the page into container, which owns the widgets.
    explicit DiskInfoMenu(QWidget *container);
    ~DiskInfoMenu() override;

    // flag 0 lists the drives afresh, then shows the selected one; any other flag
    // shows the drive at path.
    void Refresh(const QString &path, int flag);
    // Free, used and total space and the gauge for CurrentPartition.
    void ShowSpaceInfo();

    // Free KiB over the drive's mounted partitions, 0 when unknown. Reads no
    // widget and no member: the recorder thread calls it.
    static uint64_t ChekCapacity(const QString &devicePath) {
        return MountedFreeCapacity(devicePath.toLocal8Bit().constData());
    }

    // Each takes a pointer to the word's two bytes inside the IDENTIFY block.
    static QString GetTransferMode(const unsigned char *word76);
    static QString GetInterFaceString(const unsigned char *word76);
    static QString MajorVer(const unsigned char *majorVersionWord);
    static QStringList GetFeature(const IdentifyData &identify);

    static void SetWordFont(QLabel *label, QFont font, QColor color) {
        ::SetWordFont(label, font, color);
    }

    QStringList DevicePathList;
    // Parallel to DevicePathList: the model and serial the listing read of each entry.
    QList<DriveIdentity> DeviceIdentityList;
    QString CurrentDevicePath;
    QComboBox *DeviceCombo = nullptr;
    QString CurrentPartition;
    QComboBox *PartitionCombo = nullptr;
    QLabel *TempFahrenheitLabel = nullptr;
    QLabel *TempCelsiusLabel = nullptr;
    QLabel *ModelLabel = nullptr;
    QLabel *SerialLabel = nullptr;
    QLabel *FirmwareLabel = nullptr;
    QLabel *TotalLBALabel = nullptr;
    QLabel *TransferModeLabel = nullptr;
    QLabel *InterfaceLabel = nullptr;
    QLabel *StandardLabel = nullptr;
    QLabel *FreeSpaceLabel = nullptr;
    QLabel *UsedSpaceLabel = nullptr;
    QLabel *TotalSpaceLabel = nullptr;
    QRoundProgressBar *SpaceGauge = nullptr;
    QLabel *FeatureLabels[kFeatureLabels] = {};

private:
    void BuildTopRow(QWidget *page);
    int BuildIdentityBlock(QWidget *page);
    void BuildFeatureBlock(QWidget *page, int top);
    void BuildSpaceBlock(QWidget *page);

    void ShowIdentity(const QString &path);
    void ShowPartitions(const QString &path);
    void ShowNoPartition();
    void ShowNoSpace();
    void ShowNoDevice();

    // The last listing found no drive, so the identity labels hold the no-device
    // placeholders: the next listing that finds one shows its identity.
    bool NoDeviceShown = false;
};
