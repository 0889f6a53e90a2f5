// External commands as the program runs them: how much of their output is kept, and
// where their programs are looked up.
#include <malloc.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

#include "devices.h"
#include "externalcommand.h"
#include "launch.h"
#include "machinedetails.h"
#include "rasteronly.h"
#include "sysio.h"

namespace {

// Programs that the device listing and the system-details commands run, or that the
// shells of those run.
const QStringList kPlanted = {"bash", "sh",   "cat",  "grep", "uniq",
                              "awk",  "find", "lspci", "echo"};

// A working directory that holds a program of each name, each noting its run.
class PlantedFolder {
public:
    PlantedFolder() : savedPath_(qgetenv("PATH")), savedDir_(QDir::currentPath()) {
        for (const QString &name : kPlanted) {
            QFile script(dir_.filePath(name));
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\n/bin/echo \"$0\" >>" + QFile::encodeName(ranPath()) +
                         "\n");
            script.close();
            QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));
        }
        QVERIFY(QDir::setCurrent(dir_.path()));
        // An empty entry and ".", as shells often leave PATH, ahead of the system's.
        qputenv("PATH", ":.:" + savedPath_);
    }
    ~PlantedFolder() {
        qputenv("PATH", savedPath_);
        QDir::setCurrent(savedDir_);
    }
    QString ranPath() const { return dir_.filePath("ran"); }
    QString ran() const {
        QFile file(ranPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

private:
    QTemporaryDir dir_;
    QByteArray savedPath_;
    QString savedDir_;
};

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KW_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KW_ASAN 1
#endif
#ifdef KW_ASAN
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

// Bytes of the heap in use now; freed ones do not count, also where AddressSanitizer
// keeps them resident for a while.
qint64 HeapInUse() {
#ifdef KW_ASAN
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = ::mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#endif
}

}  // namespace

class TestCommands : public QObject {
    Q_OBJECT

private slots:
    // The start of the output is kept and the rest read and dropped: a command that
    // prints more ends as it would, one that prints without end is stopped at its limit.
    void keepsTheStartOfTheOutput_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<char>("fill");
        QTest::newRow("16 MiB, then its end")
            << "head -c 16777216 /dev/zero | tr '\\000' x" << kCommandLimitMs
            << int(CommandOutcome::Succeeded) << 'x';
        // Prints far past the cap, then never ends: the limit only has to outlast the
        // printing, which takes milliseconds.
        QTest::newRow("without end")
            << "yes | head -c 16777216; exec sleep 600" << 5000 << int(CommandOutcome::Stopped)
            << 'y';
    }
    void keepsTheStartOfTheOutput() {
        QFETCH(QString, script);
        QFETCH(int, limitMs);
        QFETCH(int, outcome);
        QFETCH(char, fill);
        const CommandResult result =
            RunCommandBlocking({"/bin/sh", {"-c", script}}, limitMs);
        QCOMPARE(int(result.outcome.kind), outcome);
        QCOMPARE(result.output.size(), kKeptOutputBytes);
        QCOMPARE(result.output[0], fill);
        const int other = fill == 'y' ? '\n' : fill;
        QVERIFY(std::all_of(result.output.begin(), result.output.end(),
                            [&](char c) { return c == fill || c == other; }));
    }

    // Run side by side, each command keeps its own output, in the commands' order.
    void commandsTogetherKeepTheirOrder() {
        QVector<ExternalCommand> commands;
        for (int i = 0; i < 5; ++i)
            commands << ExternalCommand{"/bin/sh", {"-c", QString("echo %1").arg(i)}};
        commands << ExternalCommand{"/nonexistent/program", {}};
        const QVector<CommandResult> results = RunCommandsBlocking(commands, kCommandLimitMs);
        QCOMPARE(results.size(), 6);
        for (int i = 0; i < 5; ++i) QCOMPARE(results[i].output, QByteArray::number(i) + '\n');
        QCOMPARE(int(results[5].outcome.kind), int(CommandOutcome::FailedToStart));
    }

    // Commands started early run on while an event loop runs (a message box's, say),
    // which reads their output as it comes: it is kept as a blocking run keeps it, and
    // the rest is dropped as it is read, not gathered until the wait.
    void startedCommandsKeepTheStartWhileAnEventLoopRuns() {
        QTemporaryDir dir;
        const QString printed = dir.filePath("printed");
        // 256 MiB cannot pass the pipe until nearly all of it has been read.
        const QString script = "head -c 268435456 /dev/zero | tr '\\000' x; : >" + printed;
        const qint64 before = HeapInUse();
        StartedCommands started({{"/bin/sh", {"-c", script}}}, kCommandLimitMs);
        // A loop that sleeps only when nothing is to be read, as the program's does.
        QEventLoop loop;
        QTimer look;
        connect(&look, &QTimer::timeout, &loop, [&] {
            if (QFile::exists(printed)) loop.quit();
        });
        look.start(10);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
        QVERIFY(QFile::exists(printed));
        // What the process object gathered meanwhile is still held until the wait.
        const qint64 grown = HeapInUse() - before;
        const QVector<CommandResult> results = started.Finish();

        QCOMPARE(results.size(), 1);
        QCOMPARE(int(results[0].outcome.kind), int(CommandOutcome::Succeeded));
        QCOMPARE(results[0].output, QByteArray(kKeptOutputBytes, 'x'));
        QVERIFY2(grown < 16 * 1024 * 1024,
                 qPrintable(QString("%1 bytes more of the heap in use").arg(grown)));
        QVERIFY(started.Finish().isEmpty());
    }

    // With the program's own PATH, nothing planted in the working directory runs.
    void nothingRunsFromTheWorkingDirectory() {
        PlantedFolder planted;
        drive_io::UseSystemPath();

        DeviceCount();
        ListDevice();
        const QStringList outputs = RunMachineCommands();
        QCOMPARE(planted.ran(), QString());
        // The real programs ran instead.
        QVERIFY(outputs.value(kMemTotalCommand).trimmed().toLongLong() > 0);
    }

    // Nor do the system-details commands that main() starts before the application object:
    // the program's own PATH comes first.
    void nothingAtLaunchRunsFromTheWorkingDirectory() {
        PlantedFolder planted;
        PrepareLaunch();
        const QStringList outputs = TakeMachineCommands()->Take();
        PutBackOpenGLChoice();
        QCOMPARE(planted.ran(), QString());
        QVERIFY(outputs.value(kMemTotalCommand).trimmed().toLongLong() > 0);
    }
};

QTEST_MAIN(TestCommands)
#include "test_commands.moc"
