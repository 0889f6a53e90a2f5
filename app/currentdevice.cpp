#include "currentdevice.h"

#include <QComboBox>

#include "diskinfomenu.h"

QString SelectedDevicePath(const DiskInfoMenu &diskInfo) {
    const int index = diskInfo.DeviceCombo ? diskInfo.DeviceCombo->currentIndex() : -1;
    return diskInfo.DevicePathList.value(index);  // "" outside the list
}
