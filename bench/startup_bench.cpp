// Start-up to the window shown: the program's main window beside a floor of a bare
// 800 x 600 QMainWindow in a program of its own that links Qt Widgets alone
// (bench_bare_window, beside this one). Targets, on the same machine in one run: at most
// 2x the floor's time from launch to the window shown, and at most 1.3x its peak
// resident memory. Both run on the program's own platform, xcb, on the display given or
// on an Xvfb of the benchmark's own; offscreen when asked, or when there is neither.
//
// Without arguments it is the launcher: it starts each case as a process of its own, the
// two in turn, several times, so that no case inflates the other's peak and a drift of
// the machine's speed touches both; it prints medians and the ratios pair by pair.
// "--case window" is the program's start-up alone, reporting to stdout.
//
// Nothing in the program is redirected: the window lists the machine's own drives. With
// none, its start-up "No device found" box is answered once it has been drawn, as a
// person would press OK.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "devices.h"
#include "diskinfomenu.h"
#include "launch.h"
#include "mainwindow.h"
#include "startupcase.h"
#include "sysio.h"
#include "xserver.h"

namespace {

constexpr double kTimeTarget = 2.0;
constexpr double kMemoryTarget = 1.3;
constexpr int kDefaultRuns = 10;
constexpr int kDefaultWarmups = 1;
constexpr int kMaxRuns = 100;
constexpr int kCaseLimitSeconds = 120;  // a case still running then is killed

// ---- the program's start-up, in its own process ----

// As main() builds it; the report adds the drives the window listed.
int RunWindowCase(char *program) {
    return RunStartupCase(
        program,
        []() -> std::unique_ptr<QMainWindow> {
            FinishLaunch();
            return std::make_unique<MainWindow>();
        },
        [] {
            if (gDiskInfoMenu)
                std::printf("listed %d\n", int(gDiskInfoMenu->DevicePathList.size()));
        },
        PrepareLaunch);
}

// ---- the launcher ----

struct RunFigures {
    double mainMs = 0, appMs = 0, builtMs = 0, shownMs = 0;  // from the launch
    double peakMiB = 0;                                      // the finished process's
    double peakAtShownMiB = 0;                               // its own, when shown
    int listed = -1;
    bool libcurlMapped = false, glMapped = false;
    QStringList boxes;
};

// Everything the case writes until it ends; false when it outlives the deadline.
bool ReadAll(int fd, QByteArray *out, int64_t deadlineNs) {
    char buffer[4096];
    for (;;) {
        const int64_t leftMs = (deadlineNs - MonotonicNs()) / 1000000;
        if (leftMs <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(std::min<int64_t>(leftMs, 1000)));
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0;
        out->append(buffer, int(n));
    }
}

// Milliseconds from launched to the moments of the report; false when one is missing.
bool ParseReport(const QByteArray &report, int64_t launched, RunFigures *run) {
    const struct {
        const char *key;
        double RunFigures::*ms;
    } moments[] = {{"entered", &RunFigures::mainMs},
                   {"app", &RunFigures::appMs},
                   {"built", &RunFigures::builtMs},
                   {"shown", &RunFigures::shownMs}};
    int found = 0;
    for (const QByteArray &line : report.split('\n')) {
        const int space = line.indexOf(' ');
        const QByteArray key = line.left(space), value = line.mid(space + 1);
        if (space < 0) continue;
        if (key == "box") {
            run->boxes << QString::fromUtf8(value);
            continue;
        }
        bool number = false;
        const long long n = value.toLongLong(&number);
        if (!number) return false;
        if (key == "peak_at_shown_kib") run->peakAtShownMiB = double(n) / 1024;
        if (key == "listed") run->listed = int(n);
        if (key == "libcurl_mapped") run->libcurlMapped = n != 0;
        if (key == "gl_integration_mapped") run->glMapped = n != 0;
        for (const auto &moment : moments) {
            if (key != moment.key) continue;
            run->*moment.ms = double(n - launched) / 1e6;
            ++found;
        }
    }
    return found == int(std::size(moments));
}

// One start-up of a case: the program at path with argv, in a process of its own; false
// with a reason when it failed.
bool Launch(const char *path, char *const argv[], const QByteArray &workDir, RunFigures *run,
            QByteArray *why) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    const int64_t launched = MonotonicNs();
    const pid_t pid = ::fork();
    if (pid < 0) {
        *why = std::strerror(errno);
        ::close(out[0]);
        ::close(out[1]);
        return false;
    }
    if (pid == 0) {
        // What the case writes to stderr (the listing's complaint about /dev/sd*, Qt's
        // notes) is not the benchmark's output.
        const int null = ::open("/dev/null", O_WRONLY);
        if (null < 0 || ::dup2(out[1], 1) < 0 || ::dup2(null, 2) < 0 ||
            ::chdir(workDir.constData()) != 0)
            ::_exit(127);
        ::execv(path, argv);
        ::_exit(127);
    }
    ::close(out[1]);
    QByteArray report;
    const bool ended = ReadAll(out[0], &report, launched + kCaseLimitSeconds * 1000000000LL);
    ::close(out[0]);
    if (!ended) ::kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (!ended) {
        *why = "still running after " + QByteArray::number(kCaseLimitSeconds) + " s, killed";
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *why = WIFEXITED(status) ? "exit status " + QByteArray::number(WEXITSTATUS(status))
                                 : "signal " + QByteArray::number(WTERMSIG(status));
        return false;
    }
    if (!ParseReport(report, launched, run)) {
        *why = "no complete report";
        return false;
    }
    run->peakMiB = double(usage.ru_maxrss) / 1024;  // KiB on Linux
    return true;
}

struct Spread {
    double median = 0, min = 0, max = 0;
};

Spread SpreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

std::vector<double> Column(const std::vector<RunFigures> &runs, double RunFigures::*figure) {
    std::vector<double> values;
    for (const RunFigures &run : runs) values.push_back(run.*figure);
    return values;
}

// Pair by pair: each window run against the floor run next to it.
Spread Ratio(const std::vector<RunFigures> &window, const std::vector<RunFigures> &floor,
             double RunFigures::*figure) {
    std::vector<double> ratios;
    for (size_t i = 0; i < window.size() && i < floor.size(); ++i)
        ratios.push_back(window[i].*figure / floor[i].*figure);
    return SpreadOf(ratios);
}

void PrintRow(const char *label, const Spread &s, const char *unit) {
    std::printf("  %-26s %9.1f %9.1f %9.1f   %s\n", label, s.median, s.min, s.max, unit);
}

void PrintRatio(const Spread &s, double target) {
    std::printf("  %-26s %8.2fx %8.2fx %8.2fx   target at most %.1fx: %s\n", "window / floor",
                s.median, s.min, s.max, target, s.median <= target ? "met" : "missed");
}

// The machine's own device listing, as the window runs it; its complaint when there is
// no /dev/sd* node stays off the output.
void PrintListing() {
    std::fflush(stderr);
    const int savedErr = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 2);
    const DeviceTable table = ListDevice();
    if (savedErr >= 0) ::dup2(savedErr, 2);
    for (int fd : {savedErr, null})
        if (fd >= 0) ::close(fd);

    int count = 0;
    while (count < DeviceTable::kMaxDevices && table[count][0] != '\0') ++count;
    std::printf("device listing (%s):", drive_io::DeviceListCommand());
    if (count == 0) std::printf(" no drive\n");
    for (int i = 0; i < count; ++i) std::printf(" %s", table[i]);
    if (count > 0) std::printf("; drives found: the window starts with them, not with none\n");
}

void PrintMedians(const char *label, const std::vector<RunFigures> &runs) {
    std::printf("  %-26s %9.1f %9.1f %9.1f %9.1f   %.1f MiB\n", label,
                SpreadOf(Column(runs, &RunFigures::mainMs)).median,
                SpreadOf(Column(runs, &RunFigures::appMs)).median,
                SpreadOf(Column(runs, &RunFigures::builtMs)).median,
                SpreadOf(Column(runs, &RunFigures::shownMs)).median,
                SpreadOf(Column(runs, &RunFigures::peakAtShownMiB)).median);
}

int RunLauncher(const char *self, int runs, int warmups) {
    std::vector<RunFigures> window, floor;
    QTemporaryDir workDir;  // the cases' working directory, removed afterwards
    if (!workDir.isValid()) {
        std::fprintf(stderr, "no temporary directory\n");
        return 1;
    }
    std::printf(
        "start-up to the window shown: %d runs of each case in turn after %d warm-up, "
        "each run a process of its own\n",
        runs, warmups);
    PrintListing();
    std::fflush(stdout);

    // The floor's program lies beside this one.
    QByteArray bare(self);
    bare.truncate(bare.lastIndexOf('/') + 1);
    bare += "bench_bare_window";
    char caseOption[] = "--case", windowCase[] = "window";
    char *const windowArgv[] = {const_cast<char *>(self), caseOption, windowCase, nullptr};
    char *const floorArgv[] = {bare.data(), nullptr};
    const struct {
        const char *name, *command;
        char *const *argv;
        std::vector<RunFigures> *runs;
    } cases[] = {{"window", self, windowArgv, &window}, {"floor", bare.constData(), floorArgv, &floor}};

    for (int i = 0; i < warmups + runs; ++i) {
        for (const auto &c : cases) {
            RunFigures run;
            QByteArray why;
            if (!Launch(c.command, c.argv, QFile::encodeName(workDir.path()), &run, &why)) {
                std::fprintf(stderr, "the %s case failed: %s (%s)\n", c.name, why.constData(),
                             c.command);
                return 1;
            }
            if (i >= warmups) c.runs->push_back(run);
        }
    }

    const RunFigures &last = window.back();
    std::printf("window: %d drive(s) listed; boxes answered at start-up:", last.listed);
    if (last.boxes.isEmpty()) std::printf(" none");
    for (const QString &box : last.boxes) std::printf(" \"%s\"", box.toUtf8().constData());
    std::printf("\nlibcurl mapped when shown: window %s, floor %s",
                last.libcurlMapped ? "yes" : "no", floor.back().libcurlMapped ? "yes" : "no");
    std::printf("\nQt's OpenGL integration mapped when shown: window %s, floor %s",
                last.glMapped ? "yes" : "no", floor.back().glMapped ? "yes" : "no");

    std::printf("\n\n  %-26s %9s %9s %9s\n", "", "median", "min", "max");
    PrintRow("window shown", SpreadOf(Column(window, &RunFigures::shownMs)), "ms from launch");
    PrintRow("floor shown", SpreadOf(Column(floor, &RunFigures::shownMs)), "ms from launch");
    PrintRatio(Ratio(window, floor, &RunFigures::shownMs), kTimeTarget);
    PrintRow("window peak RSS", SpreadOf(Column(window, &RunFigures::peakMiB)), "MiB");
    PrintRow("floor peak RSS", SpreadOf(Column(floor, &RunFigures::peakMiB)), "MiB");
    PrintRatio(Ratio(window, floor, &RunFigures::peakMiB), kMemoryTarget);

    std::printf("\n  %-26s %9s %9s %9s %9s   %s\n", "medians, ms from launch", "main",
                "app", "built", "shown", "peak when shown");
    PrintMedians("window", window);
    PrintMedians("floor", floor);
    return 0;
}

bool ParseCount(const char *text, int low, int high, int *value) {
    char *end = nullptr;
    errno = 0;
    const long n = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || n < low || n > high) return false;
    *value = int(n);
    return true;
}

int Usage(const char *self) {
    std::fprintf(stderr,
                 "usage: %s [--runs N] [--warmup N] [--platform xcb|offscreen]\n"
                 "           both cases in turn, figures compared\n"
                 "       %s --case window   the program's start-up, its report\n",
                 self, self);
    return 2;
}

// Where the cases run: the platform asked for; else the one QT_QPA_PLATFORM names; else
// the program's own, xcb, on the display this runs on or on an X server of our own, as a
// desktop would start it; offscreen only when there is neither. said tells which, or why
// none could be had.
bool ChoosePlatform(const char *asked, OwnXServer *server, QByteArray *said) {
    if (asked && std::strcmp(asked, "offscreen") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        *said = "offscreen, as asked: no display server, so neither case connects to one";
        return true;
    }
    if (!asked && !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        *said = qgetenv("QT_QPA_PLATFORM") + ", from QT_QPA_PLATFORM";
        return true;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        *said = "xcb on " + qgetenv("DISPLAY") + ", the display this runs on";
        return true;
    }
    QByteArray why;
    if (server->Start(&why)) {
        qputenv("DISPLAY", server->display());
        *said = "xcb on " + server->display() + ", an Xvfb of the benchmark's own";
        return true;
    }
    if (asked) {
        *said = "no display for xcb: " + why;
        return false;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    *said = "offscreen, since there is no display and no Xvfb (" + why +
            "): a desktop's start-up also connects to its display server, which these "
            "figures leave out";
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 3 && std::strcmp(argv[1], "--case") == 0 && std::strcmp(argv[2], "window") == 0)
        return RunWindowCase(argv[0]);

    int runs = kDefaultRuns, warmups = kDefaultWarmups;
    const char *platform = nullptr;
    for (int i = 1; i < argc; i += 2) {
        const bool isRuns = std::strcmp(argv[i], "--runs") == 0;
        const bool isWarmup = std::strcmp(argv[i], "--warmup") == 0;
        const bool isPlatform = std::strcmp(argv[i], "--platform") == 0;
        if (i + 1 >= argc) return Usage(argv[0]);
        if (isPlatform) {
            platform = argv[i + 1];
            if (std::strcmp(platform, "xcb") != 0 && std::strcmp(platform, "offscreen") != 0)
                return Usage(argv[0]);
        } else if ((!isRuns && !isWarmup) ||
                   !ParseCount(argv[i + 1], isRuns ? 1 : 0, kMaxRuns, isRuns ? &runs : &warmups)) {
            return Usage(argv[0]);
        }
    }
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        std::fprintf(stderr, "cannot find this program's own path\n");
        return 1;
    }
    self[n] = '\0';
    OwnXServer server;
    QByteArray said;
    if (!ChoosePlatform(platform, &server, &said)) {
        std::fprintf(stderr, "%s\n", said.constData());
        return 1;
    }
    std::printf("platform: %s\n", said.constData());
    return RunLauncher(self, runs, warmups);
}
