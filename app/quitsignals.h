// SIGTERM, SIGINT and SIGHUP close the program as its exit button does, also while the
// window is still being built. The handler only writes to a pipe; the GUI thread's event
// loop reads it. A second signal ends the program by the default action at once.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QSocketNotifier;

class QuitSignals : public QObject {
    Q_OBJECT

public:
    // Catches the three signals, but leaves one that the program was started with
    // ignored (nohup) ignored.
    QuitSignals();
    // Puts back the actions the program was started with.
    ~QuitSignals() override;
    QuitSignals(const QuitSignals &) = delete;
    QuitSignals &operator=(const QuitSignals &) = delete;

    // The window that a signal closes; until then a signal only ends the event loops
    // that run (a message box of the start-up).
    void CloseOnSignal(QWidget *window) { window_ = window; }
    // A signal came, also one that no event loop has seen yet.
    bool Received() const;
    // 128 + the first signal's number, as shells report it.
    int ExitCode() const;

private slots:
    void Quit();

private:
    void OnSignal();

    QSocketNotifier *notifier_ = nullptr;
    QPointer<QWidget> window_;
    bool handled_ = false;
};

// main(): the window as the program builds, shows and runs it until it is closed, by the
// operator or by a signal; the exit code.
int RunMainWindow();
