// Plays a command stuck in the kernel: once started it stays alive after SIGKILL until
// a release file appears or the ready file is gone (at most two minutes), then ends.
//
//   unkillable READY RELEASE   READY appears once it is held; RELEASE lets it go
//
// A child of its own traces it with PTRACE_O_TRACEEXIT and never lets it go on, so
// the kill leaves it held in its exit stop until the child ends. The parent cannot
// reap it meanwhile, just as it could not reap a process in D state. The child leaves
// the process group, so that a kill of the group does not end it too.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr int kPollMs = 20;
constexpr int kMaxHoldMs = 120000;

bool Exists(const char *path) {
    return access(path, F_OK) == 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fputs("usage: unkillable READY RELEASE\n", stderr);
        return 2;
    }
    const char *ready = argv[1];
    const char *release = argv[2];
    int attached[2];
    if (pipe(attached) != 0) return 1;

    const pid_t self = getpid();
    const pid_t tracer = fork();
    if (tracer < 0) return 1;
    if (tracer == 0) {
        setpgid(0, 0);
        close(attached[0]);
        const long options = PTRACE_O_TRACEEXIT;
        if (ptrace(PTRACE_SEIZE, self, nullptr, reinterpret_cast<void *>(options)) != 0) {
            std::perror("unkillable: PTRACE_SEIZE");
            return 1;
        }
        const char ok = 1;
        if (write(attached[1], &ok, 1) != 1) return 1;
        // A kill that came while the tracer attached may have passed the exit stop
        // already: it is held only once a stop of its own shows it traced and alive.
        if (ptrace(PTRACE_INTERRUPT, self, nullptr, nullptr) != 0) return 1;
        for (;;) {
            int status = 0;
            if (waitpid(self, &status, __WALL) != self || !WIFSTOPPED(status)) return 1;
            const int event = status >> 16;
            if (event == PTRACE_EVENT_EXIT) break;  // killed, and held in its exit stop
            const int signal = event == 0 ? WSTOPSIG(status) : 0;
            if (ptrace(PTRACE_CONT, self, nullptr, reinterpret_cast<void *>(long(signal))) != 0)
                return 1;
            if (event == PTRACE_EVENT_STOP) break;  // alive: a kill now stops at its exit
        }
        const int marker = open(ready, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (marker < 0) return 1;
        close(marker);
        // Held until released, or until the test's folder is gone with the ready file.
        for (int held = 0; held < kMaxHoldMs && Exists(ready) && !Exists(release);
             held += kPollMs)
            usleep(kPollMs * 1000);
        _exit(0);  // ending detaches the tracee, which then finishes its exit
    }

    prctl(PR_SET_PTRACER, tracer, 0, 0, 0);  // where Yama limits ptrace to ancestors
    close(attached[1]);
    char ok = 0;
    if (read(attached[0], &ok, 1) != 1) return 1;  // the tracer failed to attach
    for (;;) pause();
}
