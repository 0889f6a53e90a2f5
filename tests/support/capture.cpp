/*
 * Redirects one file descriptor into an unlinked temporary file for the object's lifetime and
 * restores a saved duplicate afterwards; text() rereads the file from offset zero with pread,
 * which leaves the shared write offset alone, so later output still lands at the end.
 */
#include "capture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

CapturedStream::CapturedStream(int fd) : fd_(fd) {
    flush();
    char name[] = "/tmp/kwcaptureXXXXXX";
    file_ = ::mkstemp(name);
    if (file_ < 0) std::abort();
    ::unlink(name);
    saved_ = ::dup(fd_);
    ::dup2(file_, fd_);
}

CapturedStream::~CapturedStream() {
    flush();
    ::dup2(saved_, fd_);
    ::close(saved_);
    ::close(file_);
}

void CapturedStream::flush() {
    std::fflush(fd_ == STDOUT_FILENO ? stdout : stderr);
}

QByteArray CapturedStream::text() {
    flush();
    QByteArray out;
    char buf[4096];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(file_, buf, sizeof buf, at);
        if (n <= 0) break;
        out.append(buf, int(n));
        at += n;
    }
    return out;
}
