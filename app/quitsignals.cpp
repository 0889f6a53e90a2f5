#include "quitsignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>

#include "mainwindow.h"

namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalCount = int(sizeof(kQuitSignals) / sizeof(kQuitSignals[0]));

static_assert(std::atomic<int>::is_always_lock_free, "read and written in a signal handler");

// Shared with the handler; set before it is installed.
int gPipe[2] = {-1, -1};
pid_t gOwner = 0;
bool gCaught[kSignalCount] = {};
struct sigaction gStartedWith[kSignalCount];
std::atomic<int> gReceived{0};  // the first signal's number

// Only async-signal-safe calls here.
extern "C" void OnQuitSignal(int signo) {
    // A child between fork and exec still has the handler; its signals are not ours.
    if (::getpid() != gOwner) return;
    const int savedErrno = errno;
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (int i = 0; i < kSignalCount; ++i)
        if (gCaught[i]) ::sigaction(kQuitSignals[i], &byDefault, nullptr);
    int none = 0;
    gReceived.compare_exchange_strong(none, signo);
    const char byte = 1;
    // A full pipe already holds a wake-up; nothing to do about a failure here.
    [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

QuitSignals::QuitSignals() {
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        gPipe[0] = gPipe[1] = -1;
        return;  // no way to hand a signal to the event loop: the default actions stay
    }
    gOwner = ::getpid();
    gReceived = 0;
    notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::OnSignal);

    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    for (int signo : kQuitSignals) sigaddset(&action.sa_mask, signo);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kSignalCount; ++i) {
        ::sigaction(kQuitSignals[i], nullptr, &gStartedWith[i]);
        gCaught[i] = gStartedWith[i].sa_handler != SIG_IGN;
        if (gCaught[i]) ::sigaction(kQuitSignals[i], &action, nullptr);
    }
}

QuitSignals::~QuitSignals() {
    for (int i = 0; i < kSignalCount; ++i)
        if (gCaught[i]) ::sigaction(kQuitSignals[i], &gStartedWith[i], nullptr);
    delete notifier_;
    for (int &fd : gPipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

bool QuitSignals::Received() const {
    return gReceived != 0;
}

int QuitSignals::ExitCode() const {
    return 128 + gReceived;
}

void QuitSignals::OnSignal() {
    char bytes[16];
    while (::read(gPipe[0], bytes, sizeof bytes) > 0) {
    }
    if (handled_) return;
    handled_ = true;
    notifier_->setEnabled(false);
    // Queued: the close's own message boxes and waits run outside the notifier's call.
    QMetaObject::invokeMethod(this, "Quit", Qt::QueuedConnection);
}

// Runs inside whatever event loop is running: the main one, or a message box's. The
// window's close runs the exit button's shutdown; ending every event loop then closes the
// boxes that are open, and the boxes a half-built window still raises open no loop.
void QuitSignals::Quit() {
    if (window_) window_->close();
    QCoreApplication::exit(ExitCode());
}

int RunMainWindow() {
    QuitSignals quit;
    MainWindow window;
    if (quit.Received()) return quit.ExitCode();  // during the build: never shown
    quit.CloseOnSignal(&window);
    window.show();
    const int code = QApplication::exec();
    return quit.Received() ? quit.ExitCode() : code;
}
