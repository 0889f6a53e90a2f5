// The drive chosen in the disk page's combo box.
#pragma once

#include <QString>
#include <optional>

#include "driverules.h"

class DiskInfoMenu;

// The DevicePathList entry at DeviceCombo's current index; "" when none is chosen or listed.
QString SelectedDevicePath(const DiskInfoMenu &diskInfo);
// What the last listing read of that entry; none when no entry is chosen or listed.
std::optional<DriveIdentity> SelectedDeviceIdentity(const DiskInfoMenu &diskInfo);
