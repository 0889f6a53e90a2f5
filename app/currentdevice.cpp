#include "currentdevice.h"

#include <QComboBox>

#include "diskinfomenu.h"

namespace {

int SelectedIndex(const DiskInfoMenu &diskInfo) {
    return diskInfo.DeviceCombo ? diskInfo.DeviceCombo->currentIndex() : -1;
}

}  // namespace

QString SelectedDevicePath(const DiskInfoMenu &diskInfo) {
    return diskInfo.DevicePathList.value(SelectedIndex(diskInfo));  // "" outside the list
}

std::optional<DriveIdentity> SelectedDeviceIdentity(const DiskInfoMenu &diskInfo) {
    const int index = SelectedIndex(diskInfo);
    // During a listing the combo box runs ahead of both lists.
    if (index < 0 || index >= diskInfo.DevicePathList.size() ||
        index >= diskInfo.DeviceIdentityList.size())
        return std::nullopt;
    return diskInfo.DeviceIdentityList.at(index);
}
