// Captures what the code under test writes to standard output or standard error.
#pragma once

#include <QByteArray>

class CapturedStream {
public:
    explicit CapturedStream(int fd);  // STDOUT_FILENO or STDERR_FILENO
    ~CapturedStream();
    CapturedStream(const CapturedStream &) = delete;
    CapturedStream &operator=(const CapturedStream &) = delete;

    // Everything written since the capture began.
    QByteArray text();

private:
    void flush();
    int fd_;
    int saved_;
    int file_;
};
