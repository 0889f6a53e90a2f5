#include "xserver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "startupcase.h"

namespace {

constexpr int kReadyLimitMs = 10000;  // a server not ready by then is given up

}  // namespace

OwnXServer::~OwnXServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
}

bool OwnXServer::Start(QByteArray *why) {
    // Xvfb writes its display number to the -displayfd descriptor once it is ready.
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    const QByteArray fd = QByteArray::number(ready[1]);
    const pid_t pid = ::fork();
    if (pid < 0) {
        *why = std::strerror(errno);
        ::close(ready[0]);
        ::close(ready[1]);
        return false;
    }
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0 ||
            ::fcntl(ready[1], F_SETFD, 0) != 0)
            ::_exit(127);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1280x1024x24",
                 "-nolisten", "tcp", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    pid_ = pid;
    ::close(ready[1]);

    QByteArray number;
    const int64_t deadline = MonotonicNs() + int64_t(kReadyLimitMs) * 1000000;
    while (!number.endsWith('\n')) {
        const int64_t leftMs = (deadline - MonotonicNs()) / 1000000;
        pollfd p{ready[0], POLLIN, 0};
        const int polled = leftMs > 0 ? ::poll(&p, 1, int(leftMs)) : 0;
        if (polled < 0 && errno == EINTR) continue;
        char buffer[16];
        const ssize_t n = polled > 0 ? ::read(ready[0], buffer, sizeof buffer) : -1;
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // ended without a number, or not ready in time
        number.append(buffer, int(n));
    }
    ::close(ready[0]);
    number = number.trimmed();
    if (number.isEmpty()) {
        *why = "Xvfb did not start or was not ready within " +
               QByteArray::number(kReadyLimitMs / 1000) + " s";
        return false;
    }
    display_ = ':' + number;
    return true;
}
