#include "filefailure.h"

#include <cstring>

namespace {
thread_local QString lastFailure;
}

QString LastFileFailure() { return lastFailure; }

void SetFileFailure(const QString &why) { lastFailure = why; }

QString ErrnoText(int error) {
    char buffer[256] = {};
    // GNU strerror_r: the text may or may not be in buffer.
    const char *text = strerror_r(error, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text ? text : buffer);
}
