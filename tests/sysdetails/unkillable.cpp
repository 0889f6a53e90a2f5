// Plays a command stuck in the kernel: once started it stays alive after SIGKILL
// for a given number of seconds (default 3), then ends.
//
// A child of its own traces it with PTRACE_O_TRACEEXIT and never lets it go on,
// so the kill leaves it held in its exit stop until the child ends. The parent
// cannot reap it meanwhile, just as it could not reap a process in D state.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    const int holdSeconds = argc > 1 ? std::atoi(argv[1]) : 3;
    int attached[2];
    if (pipe(attached) != 0) return 1;

    const pid_t self = getpid();
    const pid_t tracer = fork();
    if (tracer < 0) return 1;
    if (tracer == 0) {
        close(attached[0]);
        const long options = PTRACE_O_TRACEEXIT;
        if (ptrace(PTRACE_SEIZE, self, nullptr, reinterpret_cast<void *>(options)) != 0) {
            std::perror("unkillable: PTRACE_SEIZE");
            return 1;
        }
        const char ok = 1;
        if (write(attached[1], &ok, 1) != 1) return 1;
        sleep(holdSeconds);
        _exit(0);  // ending detaches the tracee, which then finishes its exit
    }

    prctl(PR_SET_PTRACER, tracer, 0, 0, 0);  // where Yama limits ptrace to ancestors
    close(attached[1]);
    char ok = 0;
    if (read(attached[0], &ok, 1) != 1) return 1;  // the tracer failed to attach
    for (;;) pause();
}
