// The drive chosen in the disk page's combo box.
#pragma once

#include <QString>

class DiskInfoMenu;

// The DevicePathList entry at DeviceCombo's current index; "" when none is chosen or listed.
QString SelectedDevicePath(const DiskInfoMenu &diskInfo);
