// The program's only ways out to the system: the drive layer's ioctl entry point, the
// fixed system paths and the fixed search path of every command. Tests may redirect
// the entry point and the paths; the program never does.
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

// Where every command is looked up: system folders only, never the working directory.
extern const char kSystemPath[];
// Makes kSystemPath the program's own PATH, so that every command it starts, every
// shell and every program those start search there alone. main() calls it first.
void UseSystemPath();

// The directory of the lock that copies of the program take around every save and
// append, "/run/kestrelwatch" unless redirected (nullptr restores it); only the user
// who made it may enter it.
const char *LockDirectoryPath();
void SetLockDirectoryPath(const char *path);

}  // namespace drive_io
