// The drive layer's only ways out to the system: the ioctl entry point and its
// two fixed system paths. Tests may redirect both; the program never does.
#pragma once

namespace drive_io {

using IoctlHook = int (*)(int fd, unsigned long request, void *arg);

// Every ioctl of the drive layer goes through here.
int Ioctl(int fd, unsigned long request, void *arg);
// nullptr restores the kernel's ioctl.
void SetIoctlHook(IoctlHook hook);

// "find /dev/sd*" and "/etc/mtab" unless redirected.
const char *DeviceListCommand();
const char *MountTablePath();
// nullptr restores the default.
void SetDeviceListCommand(const char *command);
void SetMountTablePath(const char *path);

}  // namespace drive_io
