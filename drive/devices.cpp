// Placeholder until the device list lands.
#include "devices.h"

#include <cstring>

int DeviceCount() { return 0; }
DeviceTable ListDevice() {
    DeviceTable t;
    std::memset(&t, 0, sizeof t);
    return t;
}
int64_t GetTotalLBA(const char *) { return -1; }
void GetSpace(const char *, uint64_t *a, uint64_t *u, uint64_t *t) { *a = *u = *t = 0; }
void GetSysPath(const char *, char *s, char *m) { *s = *m = 0; }
int realCheck(const char *, const char *) { return 0; }
