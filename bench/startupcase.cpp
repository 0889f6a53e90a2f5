/*
 * Times one start-up of a Qt main window and prints the results as "name value" lines.
 * RunStartupCase takes monotonic timestamps on entry, once the QApplication exists and once build
 * returns. It then shows the window and runs the event loop until FirstPaint sees the first paint;
 * that callback records the last timestamp, the peak resident set and two library mappings, and
 * quits. Meanwhile a BoxAnswerer, filtering the whole application, clicks through modal message
 * boxes and keeps their text for the report.
 */
#include "startupcase.h"

#include <time.h>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

// Seconds and nanoseconds folded into one count: 2 s and 5 ns give 2000000005.
int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

namespace {

// The process's peak resident set so far, in KiB; -1 when unknown.
long PeakRssKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    // A line such as "VmHWM:   1234 kB" loses its six-character key, is trimmed and split on
    // spaces, leaving "1234", so 1234. A value that does not parse yields 0, not -1.
    for (QByteArray line; !(line = status.readLine()).isEmpty();)
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Whether a file whose path holds part is mapped into the process.
bool Mapped(const char *part) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    // A plain substring test over the whole listing, so part may match anywhere in any line.
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(part);
}

// Presses the default button of each modal message box once it has been drawn, and
// notes its text.
class BoxAnswerer : public QObject {
public:
    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *box = qobject_cast<QMessageBox *>(watched);
        // Every object's events pass through here. A box is handled once, on its first paint, so
        // its repaints queue no further presses.
        if (box && event->type() == QEvent::Paint && !answered_.contains(box)) {
            answered_ << box;
            texts << box->text().simplified();
            // Once the paint is over: the box is on the screen.
            QTimer::singleShot(0, this, &BoxAnswerer::PressActive);
        }
        return false;
    }

private:
    // Acts on whatever modal widget is active when the timer fires. With no default button the
    // first button is pressed, and a box without buttons is closed.
    static void PressActive() {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) return;
        QAbstractButton *press = box->defaultButton();
        if (!press) press = box->buttons().value(0);
        if (press)
            press->click();
        else
            box->close();
    }

    QList<QPointer<QMessageBox>> answered_;
};

// Runs done once the window's first paint, its children's included, is over.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget *window, std::function<void()> done)
        : window_(window), done_(std::move(done)) {
        window_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == window_ && event->type() == QEvent::Paint) {
            // Removed before queuing so that done is scheduled for the first paint only.
            window_->removeEventFilter(this);
            QTimer::singleShot(0, this, done_);
        }
        return false;
    }

private:
    QWidget *window_;
    std::function<void()> done_;
};

}  // namespace

int RunStartupCase(char *program, const std::function<std::unique_ptr<QMainWindow>()> &build,
                   const std::function<void()> &extra, const std::function<void()> &atLaunch) {
    const int64_t entered = MonotonicNs();
    // Offscreen unless the caller has already set QT_QPA_PLATFORM.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (atLaunch) atLaunch();
    // QApplication keeps a reference to argc, so argc and argv must outlive app. The program name
    // is the only argument.
    int argc = 1;
    char *argv[] = {program, nullptr};
    QApplication app(argc, argv);
    const int64_t appReady = MonotonicNs();

    BoxAnswerer boxes;
    // Installed before build, so boxes raised while the window is being built are answered too.
    app.installEventFilter(&boxes);
    const std::unique_ptr<QMainWindow> window = build();
    if (!window) return 1;
    const int64_t built = MonotonicNs();

    int64_t shown = 0;
    long peakAtShown = -1;
    bool curl = false, gl = false;
    const FirstPaint painted(window.get(), [&] {
        shown = MonotonicNs();
        peakAtShown = PeakRssKiB();
        curl = Mapped("/libcurl");
        gl = Mapped("glx-integration");  // Qt's X11 OpenGL integration
        app.quit();
    });
    window->show();
    app.exec();
    // shown stays 0 when the loop ended without the first-paint callback having run.
    if (shown == 0) return 1;

    std::printf(
        "entered %lld\napp %lld\nbuilt %lld\nshown %lld\npeak_at_shown_kib %ld\n"
        "libcurl_mapped %d\ngl_integration_mapped %d\n",
        static_cast<long long>(entered), static_cast<long long>(appReady),
        static_cast<long long>(built), static_cast<long long>(shown), peakAtShown, curl ? 1 : 0,
        gl ? 1 : 0);
    if (extra) extra();
    for (const QString &text : boxes.texts) std::printf("box %s\n", text.toUtf8().constData());
    return std::fflush(stdout) == 0 ? 0 : 1;
}
