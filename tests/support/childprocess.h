// Test bodies run in a child process of their own.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// body, which returns an exit code, in a forked child: the child's wait status, -1 when
// it could not be started or waited for. The child leaves by _exit, running no
// destructors of the test process's objects.
template <typename Body>
int RunInChild(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = -1;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return status;
}

// The process's peak resident memory so far, in KiB. It only ever rises, so a growth
// measured in the test process hides behind what earlier tests took; a forked child's
// peak starts from what the child holds.
inline long PeakKiB() {
    struct rusage usage;
    return ::getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss : 0;
}
