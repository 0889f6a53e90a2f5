/*
 * Holds each redirectable setting as an atomic pointer that starts null, so every getter falls
 * back to its built-in default until a setter stores something, and storing null restores that
 * default. Only the pointer is stored, so a redirected command or path string must outlive every
 * later read of it.
 */
#include "sysio.h"

#include <stdlib.h>
#include <sys/ioctl.h>

#include <atomic>

namespace drive_io {
namespace {
const char *const kDeviceListCommand = "find /dev/sd*";
const char *const kMountTablePath = "/etc/mtab";
const char *const kLockDirectoryPath = "/run/kestrelwatch";

std::atomic<IoctlHook> gIoctlHook{nullptr};
std::atomic<const char *> gDeviceListCommand{nullptr};
std::atomic<const char *> gMountTablePath{nullptr};
std::atomic<const char *> gLockDirectoryPath{nullptr};
}  // namespace

int Ioctl(int fd, unsigned long request, void *arg) {
    IoctlHook hook = gIoctlHook.load();
    // With no hook set, the call goes straight to the kernel's ioctl with the same arguments and
    // result.
    return hook ? hook(fd, request, arg) : ::ioctl(fd, request, arg);
}

void SetIoctlHook(IoctlHook hook) { gIoctlHook.store(hook); }

const char *DeviceListCommand() {
    const char *command = gDeviceListCommand.load();
    return command ? command : kDeviceListCommand;
}

const char *MountTablePath() {
    const char *path = gMountTablePath.load();
    return path ? path : kMountTablePath;
}

void SetDeviceListCommand(const char *command) { gDeviceListCommand.store(command); }
void SetMountTablePath(const char *path) { gMountTablePath.store(path); }

const char kSystemPath[] = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

// The third argument, 1, replaces any PATH the program inherited.
void UseSystemPath() { ::setenv("PATH", kSystemPath, 1); }

const char *LockDirectoryPath() {
    const char *path = gLockDirectoryPath.load();
    return path ? path : kLockDirectoryPath;
}

void SetLockDirectoryPath(const char *path) { gLockDirectoryPath.store(path); }

}  // namespace drive_io
