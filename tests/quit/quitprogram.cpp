// The program as main() runs it, over a fake drive bus, for the tests that signal it:
//
//   kw_quitprogram [--drive] [--answer] [--pause-ms N]
//     --drive     one served drive, else none (the start-up's "No device found" box)
//     --answer    answers every modal message box: Yes where it has one, else its first
//                 button; without it the boxes wait
//     --pause-ms  the erase's pause between the set-password and the erase command
//
// Standard output: "shown" and "hidden" when the main window is shown and hidden,
// "box TITLE | TEXT" (line feeds as "\n") for every message box. Standard input:
// "erase" presses the erase button, "exit" the exit button.
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>

#include "erasecommands.h"
#include "fakedrive.h"
#include "layoutfonts.h"
#include "machinedetails.h"
#include "mainwindow.h"
#include "quitsignals.h"

namespace {

void Say(const QString &line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

MainWindow *Window() {
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<MainWindow *>(widget)) return window;
    return nullptr;
}

void Answer(QMessageBox *box) {
    QAbstractButton *press = box->button(QMessageBox::Yes);
    if (!press && !box->buttons().isEmpty()) press = box->buttons().first();
    if (press) press->click();
}

class Reporter : public QObject {
public:
    explicit Reporter(bool answer) : answer_(answer) {}

protected:
    bool eventFilter(QObject *object, QEvent *event) override {
        if (event->type() == QEvent::Hide && qobject_cast<MainWindow *>(object)) Say("hidden");
        if (event->type() != QEvent::Show) return false;
        if (auto *box = qobject_cast<QMessageBox *>(object)) {
            Say("box " + box->windowTitle() + " | " + box->text().replace('\n', "\\n"));
            // Looked for once the box is up: a box without buttons of its own gets its Ok
            // button as it is shown.
            if (answer_ && box->isModal()) QTimer::singleShot(0, box, [box] { Answer(box); });
        } else if (qobject_cast<MainWindow *>(object)) {
            Say("shown");
        }
        return false;
    }

private:
    bool answer_;
};

// One command a line on standard input, run from the event loop as its button would.
void ReadCommands(QSocketNotifier &input) {
    static QByteArray pending;
    char bytes[256];
    const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (n <= 0) input.setEnabled(false);  // closed: no more commands
    if (n > 0) pending.append(bytes, int(n));
    for (int end; (end = pending.indexOf('\n')) >= 0;) {
        const QByteArray command = pending.left(end).trimmed();
        pending.remove(0, end + 1);
        const char *slot = command == "erase"  ? "ToolsEraseStart"
                           : command == "exit" ? "BTNExit"
                                               : nullptr;
        if (slot && Window()) QMetaObject::invokeMethod(Window(), slot, Qt::QueuedConnection);
    }
}

}  // namespace

int main(int argc, char *argv[]) {
    StartMachineCommandsAtLaunch();
    QApplication app(argc, argv);
    UseLayoutFonts();
    const QStringList args = QApplication::arguments();

    FakeDriveBus bus;
    if (args.contains("--drive"))
        bus.addDrive("sda").model("ZPK512 Signals").serial("SG01").firmware("S9FM02.1");
    const int pauseAt = args.indexOf("--pause-ms");
    if (pauseAt > 0) {
        EraseTimings timings = CurrentEraseTimings();
        timings.pauseMs = args.value(pauseAt + 1).toInt();
        SetEraseTimings(timings);
    }

    Reporter reporter(args.contains("--answer"));
    app.installEventFilter(&reporter);
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated,
                     [&commands] { ReadCommands(commands); });

    return RunMainWindow();
}
