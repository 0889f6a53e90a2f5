// The system-details page: layout, machine rows from stand-in commands and from
// the real ones, commands that hang or cannot be killed, and the drive rows.
#include <signal.h>
#include <unistd.h>

#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QSysInfo>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>

#include "commandrunner.h"
#include "fakedrive.h"
#include "layoutfonts.h"
#include "machinedetails.h"
#include "sysdetailsmenu.h"
#include "sysio.h"
#include "testwindow.h"

namespace {

const char kTableStyle[] =
    "QWidget {background-color: #ffffff;}QWidget {color: #000000;}QWidget {gridline-color: "
    "#dfdfdf;}QWidget {border: 1px solid #ffffff;}QHeaderView::section { background-color: "
    "#dfdfdf;}QHeaderView::section { border: 1px solid #dfdfdf;}";

const char kPciListing[] =
    "00:00.0 Host bridge: Advanced Micro Devices, Inc. [AMD] Starship/Matisse Root Complex\n"
    "01:00.0 Non-Volatile memory controller: Phoenix Memory Co. NVMe SSD Controller\n"
    "02:00.1 SATA controller: Advanced Micro Devices, Inc. [AMD] 400 Series Chipset SATA "
    "Controller (rev 01)\n"
    "0a:00.0 SATA controller: ASMedia Technology Inc. ASM1062 Serial ATA Controller (rev 02)\n";

// Program and arguments of each of the ten commands, in their order.
const QList<QStringList> kCommands = {
    {"bash", "-c", "cat /sys/devices/virtual/dmi/id/board_vendor"},
    {"bash", "-c", "cat /sys/devices/virtual/dmi/id/board_name"},
    {"bash", "-c", "cat /sys/devices/virtual/dmi/id/board_version"},
    {"bash", "-c", "cat /sys/devices/virtual/dmi/id/bios_vendor"},
    {"bash", "-c", "cat /sys/devices/virtual/dmi/id/bios_version"},
    {"bash", "-c", "cat /sys/devices/virtual/dmi/id/bios_date"},
    {"bash", "-c", "cat /proc/cpuinfo | grep 'model name' | uniq"},
    {"awk", "/MemTotal/ { print $2 }", "/proc/meminfo"},
    {"awk", "/MemFree/ { print $2 }", "/proc/meminfo"},
    {"bash", "-c", "lspci"},
};

// The commands run side by side, so their calls are logged in any order.
QList<QStringList> Sorted(QList<QStringList> calls) {
    std::sort(calls.begin(), calls.end(),
              [](const QStringList &a, const QStringList &b) { return a.join('\n') < b.join('\n'); });
    return calls;
}

QByteArray ReadFileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString ReadFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Gone, or ended and only waiting to be reaped.
bool ProcessEnded(qint64 pid) {
    const QString stat = ReadFile(QString("/proc/%1/stat").arg(pid));
    const int state = stat.lastIndexOf(')') + 2;  // after the name, which may hold anything
    return stat.isEmpty() || stat.mid(state, 1) == "Z" || stat.mid(state, 1) == "X";
}

// Processes of this test that have not been reaped yet.
int UnreapedChildren() {
    const qint64 self = QCoreApplication::applicationPid();
    int count = 0;
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString stat = ReadFile("/proc/" + entry + "/stat");
        // After the name: the state, then the parent's pid.
        const QStringList fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (!stat.isEmpty() && fields.value(1).toLongLong() == self) ++count;
    }
    return count;
}

bool AllEnded(const QList<qint64> &pids) {
    return std::all_of(pids.begin(), pids.end(), ProcessEnded);
}

// Collects the warnings issued while it lives, in place of printing them.
class WarningLog {
public:
    WarningLog() {
        Lines().clear();
        previous_ = qInstallMessageHandler(Handle);
    }
    ~WarningLog() { qInstallMessageHandler(previous_); }
    WarningLog(const WarningLog &) = delete;
    WarningLog &operator=(const WarningLog &) = delete;
    QStringList lines() const { return Lines(); }

private:
    static QStringList &Lines() {
        static QStringList lines;
        return lines;
    }
    static void Handle(QtMsgType type, const QMessageLogContext &context, const QString &text) {
        if (type == QtWarningMsg)
            Lines() << text;
        else
            previous_(type, context, text);
    }
    static QtMessageHandler previous_;
};
QtMessageHandler WarningLog::previous_ = nullptr;

// Tests of what happens at the commands' limit shorten it, and try again with it doubled
// for as long as a stand-in had not got where its reply sends it by then: a machine too
// busy to run a script in time says nothing about the runner.
constexpr int kFirstLimitMs = 300;
constexpr int kLastLimitMs = 20000;

// "bash" and "awk" first on PATH, answering from reply files (tests/sysdetails/standin.sh).
class StandIns {
public:
    StandIns() : savedPath_(qgetenv("PATH")) {
        QDir(dir_.path()).mkpath("bin");
        QDir(dir_.path()).mkpath("replies");
        for (const char *name : {"bash", "awk"})
            QFile::link(KW_STANDIN, dir_.filePath(QStringLiteral("bin/") + name));
        qputenv("PATH", dir_.filePath("bin").toLocal8Bit() + ':' + savedPath_);
        qputenv("KW_STANDIN_LOG", dir_.filePath("log").toLocal8Bit());
        qputenv("KW_STANDIN_REPLIES", dir_.filePath("replies").toLocal8Bit());
        qputenv("KW_UNKILLABLE", KW_UNKILLABLE);
    }
    ~StandIns() {
        qputenv("PATH", savedPath_);
        // Every stand-in, a stuck one too, ends and is reaped, and the objects of those
        // left behind are freed: no test leaves one to the next. A command killed under
        // load before it noted its pid may also have been left behind: all children count.
        for (const QString &name : kNames)
            if (QFileInfo::exists(dir_.filePath("replies/" + name + ".stuck"))) release(name);
        // The end of a reaped one reaches its process object through the event loop.
        if (!QTest::qWaitFor([] { return UnreapedChildren() == 0 && LeftBehindCount() == 0; },
                             15000))
            qWarning("stand-ins still running or not yet freed");
        // What a failed test left running of the stand-ins' children.
        for (const QString &name : kNames)
            for (qint64 pid : pidsOf(name)) {
                const QString comm = ReadFile(QString("/proc/%1/comm").arg(pid)).trimmed();
                if (!ProcessEnded(pid) && (comm == "sleep" || comm == "cat"))
                    ::kill(static_cast<pid_t>(pid), SIGKILL);
            }
    }

    // What the command called name prints (names as in standin.sh).
    StandIns &reply(const QString &name, const QByteArray &output) {
        write(name, output);
        return *this;
    }
    // How it ends: "hang", "stuck", "pipeline", "daemon" or "status" (with the status as
    // content); see standin.sh.
    StandIns &ends(const QString &name, const QString &how, const QByteArray &content = {}) {
        write(name + '.' + how, content);
        return *this;
    }
    // A well-equipped machine.
    StandIns &fullMachine() {
        return reply("board_vendor", "Micro-Star International Co., Ltd.\n")
            .reply("board_name", "B450 TOMAHAWK (MS-7C02)\n")
            .reply("board_version", "1.0\n")
            .reply("bios_vendor", "American Megatrends Inc.\n")
            .reply("bios_version", "1.C0\n")
            .reply("bios_date", "01/15/2019\n")
            .reply("cpuinfo", "model name\t: AMD Ryzen 5 3600 6-Core Processor\n")
            .reply("memtotal", "16336784\n")
            .reply("memfree", "9816104\n")
            .reply("lspci", kPciListing);
    }

    // Each call as program followed by its arguments.
    QList<QStringList> calls() const {
        QFile log(dir_.filePath("log"));
        QList<QStringList> result;
        if (!log.open(QIODevice::ReadOnly)) return result;
        for (const QByteArray &line : log.readAll().split('\n'))
            if (!line.isEmpty()) result << QString::fromUtf8(line).split(QChar(0x1F));
        return result;
    }
    // The pids the command noted: its own first, then those of its children.
    QList<qint64> pidsOf(const QString &name) const {
        QList<qint64> pids;
        for (const QString &line : ReadReply(name + ".pid").split('\n', Qt::SkipEmptyParts))
            pids << line.toLongLong();
        return pids;
    }
    qint64 pidOf(const QString &name) const { return pidsOf(name).value(0); }
    // Every command that ran printed its output and got where its reply file sends it
    // before its limit: without that, a short limit says nothing about the runner.
    bool reached(const QStringList &names = kNames) const {
        for (const QString &name : names)
            if (!QFileInfo::exists(dir_.filePath("replies/" + name + ".reached"))) return false;
        return true;
    }
    void release(const QString &name) { write(name + ".release", {}); }

    // Names of the ten commands in standin.sh, in their order.
    static const QStringList kNames;

private:
    QString ReadReply(const QString &name) const {
        QFile file(dir_.filePath("replies/" + name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    void write(const QString &name, const QByteArray &content) {
        QFile file(dir_.filePath("replies/" + name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QByteArray savedPath_;
    QTemporaryDir dir_;
};

const QStringList StandIns::kNames = {"board_vendor", "board_name", "board_version",
                                      "bios_vendor",  "bios_version", "bios_date",
                                      "cpuinfo",      "memtotal",   "memfree",
                                      "lspci"};

// The page inside a container of the real page's size.
struct Page {
    Page() : container(new QWidget) {
        container->resize(760, 445);
        menu.reset(new SysDetailsMenu(container.get()));
    }
    QTableWidget *table() const { return menu->InfoTable; }
    QString cell(int row, int column) const {
        const QTableWidgetItem *item = table()->item(row, column);
        return item ? item->text() : QString();
    }
    QStringList column(int c) const {
        QStringList texts;
        for (int r = 0; r < table()->rowCount(); ++r) texts << cell(r, c);
        return texts;
    }

    std::unique_ptr<QWidget> container;
    std::unique_ptr<SysDetailsMenu> menu;
};

// The machine rows of StandIns::fullMachine.
QStringList FullMachineRows() {
    return {"Manufacturer: Micro-Star International Co., Ltd.\nModel: B450 TOMAHAWK "
            "(MS-7C02)\nVersion: 1.0",
            "Brand: American Megatrends Inc.\nVersion: 1.C0\nDate: 01/15/2019",
            "AMD Ryzen 5 3600 6-Core Processor",
            QSysInfo::prettyProductName(),
            "15953 MB / 6367 MB",
            "Advanced Micro Devices, Inc. [AMD] 400 Series Chipset SATA Controller (rev 01)"};
}

QString ModelField(const QString &model) {
    return model.leftJustified(40, ' ');
}

}  // namespace

class TestSysDetailsMenu : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UseLayoutFonts(); }
    void cleanup() { CommandRunner::SetFinishTimeout(0); }

    void layout() {
        StandIns standIns;
        standIns.fullMachine();
        Page page;

        const auto labels =
            page.container->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(labels.size(), 1);
        const QLabel *heading = labels[0];
        QCOMPARE(heading->text(), QStringLiteral("System Details"));
        QCOMPARE(heading->pos(), QPoint(63, 21));
        QCOMPARE(heading->font().family(), QStringLiteral("Arial Regular"));
        QCOMPARE(heading->font().pointSize(), 12);
        QCOMPARE(heading->font().weight(), 75);
        QVERIFY(heading->alignment() == Qt::AlignBottom);
        QCOMPARE(heading->size(), heading->sizeHint());
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            QCOMPARE(heading->palette().color(group, QPalette::WindowText), QColor("#03508D"));

        QTableWidget *table = page.table();
        QCOMPARE(table->parentWidget(), page.container.get());
        QCOMPARE(table->styleSheet(), QString::fromLatin1(kTableStyle));
        QCOMPARE(table->size(), QSize(674, 360));
        QCOMPARE(table->minimumSize(), table->maximumSize());
        QCOMPARE(table->pos(), QPoint(63, 21 + heading->height() + 20));
        QCOMPARE(table->columnCount(), 2);
        QCOMPARE(table->rowCount(), 6);
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(table->selectionMode(), QAbstractItemView::NoSelection);
        QVERIFY(table->verticalHeader()->isHidden());
        QVERIFY(!table->isHidden());
        QCOMPARE(table->horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
        QCOMPARE(table->horizontalHeader()->sectionResizeMode(1), QHeaderView::Fixed);
        QCOMPARE(table->columnWidth(0), 180);
        QCOMPARE(table->columnWidth(1), 492);
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Items"));
        QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("Information"));
        QCOMPARE(page.column(0), (QStringList{"Motherboard", "BIOS", "Processor", "OS",
                                              "Physical memory", "SATA Driver"}));
        // Cells take the table's look.
        for (int r = 0; r < table->rowCount(); ++r)
            for (int c = 0; c < 2; ++c) {
                QVERIFY(!table->item(r, c)->data(Qt::FontRole).isValid());
                QVERIFY(!table->item(r, c)->data(Qt::ForegroundRole).isValid());
            }
        // The container fits the table.
        QVERIFY(table->geometry().bottom() < 445 && table->geometry().right() < 760);
    }

    void machineRows() {
        StandIns standIns;
        standIns.fullMachine().ends("lspci", "status", "1");  // exit status is not looked at
        Page page;

        QCOMPARE(Sorted(standIns.calls()), Sorted(kCommands));
        QCOMPARE(page.column(1), FullMachineRows());

        // Board and BIOS rows grow to their three lines, the long controller name
        // wraps onto a second; one-line readings keep the standard height.
        QTableWidget *table = page.table();
        const int standard = table->verticalHeader()->defaultSectionSize();
        for (int r : {2, 3, 4}) QCOMPARE(table->rowHeight(r), standard);
        const int lineHeight = table->fontMetrics().lineSpacing();
        QVERIFY(table->rowHeight(0) >= 3 * lineHeight);
        QCOMPARE(table->rowHeight(1), table->rowHeight(0));
        QVERIFY(table->rowHeight(5) >= 2 * lineHeight);
        const QAbstractItemView *view = table;  // where the hint is public
        for (int r = 0; r < 6; ++r) QVERIFY(view->sizeHintForRow(r) <= table->rowHeight(r));
    }

    // The ten commands run side by side: each answers only once all ten have started,
    // and the page shows what it shows when they run one after another.
    void commandsRunSideBySide() {
        StandIns standIns;
        standIns.fullMachine();
        qputenv("KW_STANDIN_TOGETHER", "10");
        Page page;
        qunsetenv("KW_STANDIN_TOGETHER");

        QCOMPARE(Sorted(standIns.calls()), Sorted(kCommands));
        QCOMPARE(page.column(1), FullMachineRows());
    }

    // The main window starts the commands before it builds its pages, and the page
    // takes their outputs when it is built: the first drive listing, which comes before
    // the page, lists the drives only once all ten have started (it waits for them, within
    // a minute), so they cannot have been started by the page.
    void commandsRunWhileTheWindowIsBuilt() {
        StandIns standIns;
        standIns.fullMachine();
        FakeDriveBus bus;
        bus.addDrive("sda").model("ZPK0512GB").serial("AA01");
        const QString log = qEnvironmentVariable("KW_STANDIN_LOG"), waited = log + ".waited";
        const QByteArray gate =
            QString(
                "i=0; while [ \"$(cat %1 2>/dev/null | wc -l)\" -lt 10 ] && [ $i -lt 6000 ]; "
                "do sleep 0.01; i=$((i+1)); done; echo $i >>%2; %3")
                .arg(log, waited, QString::fromLocal8Bit(drive_io::DeviceListCommand()))
                .toLocal8Bit();
        drive_io::SetDeviceListCommand(gate.constData());
        TestWindow app;

        QCOMPARE(app.startBoxes(), QStringList());
        const QList<QByteArray> waits = ReadFileBytes(waited).split('\n');
        QVERIFY2(waits.value(0).toInt() < 6000, "the commands had not started at the listing");
        QCOMPARE(Sorted(standIns.calls()), Sorted(kCommands));
        QStringList rows;
        for (int r = 0; r < kMachineRows; ++r) rows << gSysDetails->InfoTable->item(r, 1)->text();
        QCOMPARE(rows, FullMachineRows());
    }

    // The commands that main() starts at launch are the ones the window's page takes:
    // none runs twice.
    void commandsStartedAtLaunchServeTheWindow() {
        StandIns standIns;
        standIns.fullMachine();
        FakeDriveBus bus;
        bus.addDrive("sda").model("ZPK0512GB").serial("AA01");
        StartMachineCommandsAtLaunch();
        TestWindow app;

        QCOMPARE(Sorted(standIns.calls()), Sorted(kCommands));
        QStringList rows;
        for (int r = 0; r < kMachineRows; ++r) rows << gSysDetails->InfoTable->item(r, 1)->text();
        QCOMPARE(rows, FullMachineRows());
    }

    void twoProcessorModels() {
        StandIns standIns;
        standIns.reply("cpuinfo",
                       "model name\t: Intel(R) Xeon(R) CPU E5-2620 v4 @ 2.10GHz\n"
                       "model name\t: Intel(R) Xeon(R) CPU E5-2630 v4 @ 2.20GHz\n");
        Page page;
        QCOMPARE(page.cell(2, 1), QStringLiteral("Intel(R) Xeon(R) CPU E5-2620 v4 @ 2.10GHz\n"
                                                 "model name\t: Intel(R) Xeon(R) CPU E5-2630 v4 "
                                                 "@ 2.20GHz"));
        QTableWidget *table = page.table();
        QVERIFY(table->rowHeight(2) >= 2 * table->fontMetrics().lineSpacing());
        QCOMPARE(table->rowHeight(3), table->verticalHeader()->defaultSectionSize());
    }

    // Commands that print nothing, and commands that cannot be started at all.
    void noMachineData_data() {
        QTest::addColumn<bool>("programsMissing");
        QTest::newRow("empty outputs") << false;
        QTest::newRow("programs missing") << true;
    }
    void noMachineData() {
        QFETCH(bool, programsMissing);
        StandIns standIns;
        QTemporaryDir empty;
        if (programsMissing) qputenv("PATH", empty.path().toLocal8Bit());
        Page page;

        QCOMPARE(standIns.calls().size(), programsMissing ? 0 : 10);
        QCOMPARE(page.column(1),
                 (QStringList{"Manufacturer: Model: Version: ", "Brand: Version: Date: ", "",
                              QSysInfo::prettyProductName(), "0 MB / 0 MB", ""}));
    }

    // The program waits 30 seconds for each command, the limit tests shorten.
    void limitIsThirtySeconds() {
        QCOMPARE(CommandRunner::FinishTimeout(), 30000);
        CommandRunner::SetFinishTimeout(kFirstLimitMs);
        QCOMPARE(CommandRunner::FinishTimeout(), kFirstLimitMs);
        CommandRunner::SetFinishTimeout(0);
        QCOMPARE(CommandRunner::FinishTimeout(), 30000);
    }

    // A command still running at its timeout is killed; what it printed is kept.
    void hangingCommand() {
        for (int limit = kFirstLimitMs; limit <= kLastLimitMs; limit *= 2) {
            StandIns standIns;
            standIns.fullMachine().ends("board_name", "hang").ends("lspci", "hang");
            CommandRunner::SetFinishTimeout(limit);
            Page page;
            if (!standIns.reached()) continue;

            QCOMPARE(Sorted(standIns.calls()), Sorted(kCommands));
            QVERIFY(AllEnded(standIns.pidsOf("board_name") + standIns.pidsOf("lspci")));
            QCOMPARE(page.cell(0, 1), QStringLiteral("Manufacturer: Micro-Star International "
                                                     "Co., Ltd.\nModel: B450 TOMAHAWK "
                                                     "(MS-7C02)\nVersion: 1.0"));
            QCOMPARE(page.cell(5, 1), QStringLiteral("Advanced Micro Devices, Inc. [AMD] 400 "
                                                     "Series Chipset SATA Controller (rev 01)"));
            return;
        }
        QFAIL("the stand-ins never got to their ends within the limit");
    }

    // A command ends with everything it started: at its timeout the members of its
    // pipeline and a child in the background, after a normal end a child left running.
    void commandEndsWithItsGroup_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("members");
        QTest::addColumn<int>("firstLimitMs");
        QTest::newRow("pipeline, killed at the timeout") << "pipeline" << 4 << kFirstLimitMs;
        QTest::newRow("background child, normal end") << "daemon" << 2 << 30000;
    }
    void commandEndsWithItsGroup() {
        QFETCH(QString, how);
        QFETCH(int, members);
        QFETCH(int, firstLimitMs);
        const ExternalCommand &processor = MachineCommands()[kProcessorCommand];
        for (int limit = firstLimitMs; limit <= qMax(firstLimitMs, kLastLimitMs); limit *= 2) {
            StandIns standIns;
            standIns.reply("cpuinfo", "model name\t: Z80\n").ends("cpuinfo", how);
            CommandRunner::SetFinishTimeout(limit);
            const QString output = CommandRunner().Run(processor.program, processor.arguments);
            if (!standIns.reached({"cpuinfo"})) continue;

            QCOMPARE(output, QStringLiteral("model name\t: Z80\n"));
            const QList<qint64> group = standIns.pidsOf("cpuinfo");
            QCOMPARE(group.size(), members);
            QTRY_VERIFY_WITH_TIMEOUT(AllEnded(group), 10000);
            return;
        }
        QFAIL("the stand-in never got to its end within the limit");
    }

    // One that even the kill cannot end (stuck in the kernel) is left behind after a
    // short wait; the later commands run on, and it is reaped once it does end.
    void unkillableCommand() {
        // The stand-in traces itself, which Yama's stricter modes forbid.
        const int scope = ReadFile("/proc/sys/kernel/yama/ptrace_scope").trimmed().toInt();
        if (scope == 3 || (scope == 2 && geteuid() != 0)) QSKIP("ptrace is not allowed here");
        for (int limit = kFirstLimitMs; limit <= kLastLimitMs; limit *= 2) {
            StandIns standIns;
            standIns.fullMachine().ends("cpuinfo", "stuck");
            CommandRunner::SetFinishTimeout(limit);
            const WarningLog warnings;
            Page page;
            if (!standIns.reached()) continue;

            QVERIFY(warnings.lines().contains(
                "command still running after kill, left behind: bash -c cat /proc/cpuinfo | "
                "grep 'model name' | uniq"));
            const qint64 pid = standIns.pidOf("cpuinfo");
            QVERIFY(pid > 0);
            QVERIFY2(!ProcessEnded(pid), "it ended at its kill");
            QCOMPARE(Sorted(standIns.calls()), Sorted(kCommands));
            QCOMPARE(page.cell(2, 1), QStringLiteral("AMD Ryzen 5 3600 6-Core Processor"));
            QCOMPARE(page.cell(4, 1), QStringLiteral("15953 MB / 6367 MB"));
            QVERIFY(page.cell(5, 1).startsWith("Advanced Micro Devices"));

            // Once it ends, the process left behind is reaped (no zombie) and its object
            // freed.
            standIns.release("cpuinfo");
            QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QString("/proc/%1").arg(pid)), 15000);
            QTRY_COMPARE_WITH_TIMEOUT(LeftBehindCount(), 0, 15000);
            return;
        }
        QFAIL("the stand-ins never got to their ends within the limit");
    }

    // The real commands of this machine; where it has no DMI files, the prefixes alone.
    void realCommands() {
        Page page;
        const QString dmi = "/sys/devices/virtual/dmi/id/";
        QString version = ReadFile(dmi + "board_version");
        version.chop(1);
        QCOMPARE(page.cell(0, 1), "Manufacturer: " + ReadFile(dmi + "board_vendor") + "Model: " +
                                      ReadFile(dmi + "board_name") + "Version: " + version);
        QString date = ReadFile(dmi + "bios_date");
        date.chop(1);
        QCOMPARE(page.cell(1, 1), "Brand: " + ReadFile(dmi + "bios_vendor") + "Version: " +
                                      ReadFile(dmi + "bios_version") + "Date: " + date);

        QString firstModel;
        for (const QString &line : ReadFile("/proc/cpuinfo").split('\n'))
            if (line.startsWith("model name")) {
                firstModel = line.section(": ", 1);
                break;
            }
        QVERIFY(page.cell(2, 1).startsWith(firstModel));
        QCOMPARE(page.cell(3, 1), QSysInfo::prettyProductName());

        const QRegularExpression memTotal("^MemTotal:\\s+(\\d+) kB$",
                                          QRegularExpression::MultilineOption);
        const qint64 totalKiB = memTotal.match(ReadFile("/proc/meminfo")).captured(1).toLongLong();
        QVERIFY(totalKiB > 0);
        const QRegularExpression memory("^(\\d+) MB / (\\d+) MB$");
        const auto figures = memory.match(page.cell(4, 1));
        QVERIFY2(figures.hasMatch(), qPrintable(page.cell(4, 1)));
        QCOMPARE(figures.captured(1).toLongLong(), totalKiB / 1024);
        QVERIFY(figures.captured(2).toLongLong() <= totalKiB / 1024);

        QProcess lspci;
        lspci.start("lspci", QStringList());
        QVERIFY(lspci.waitForFinished());
        const QString listing = QString::fromUtf8(lspci.readAllStandardOutput());
        const QString sata = page.cell(5, 1);
        if (listing.contains("SATA controller: "))
            QVERIFY(listing.contains("SATA controller: " + sata + '\n'));
        else
            QCOMPARE(sata, QString());
    }

    void driveRows() {
        StandIns standIns;
        Page page;
        FakeDriveBus bus;
        bus.addDrive("sda").model("ZPK512GBS3 SATA SSD");
        bus.addDrive("sdb").model("CARD READER").refusesCommands();
        bus.addDrive("sdc").model("Other Disk 1TB");

        // Every opening lists each answering drive once, from one run of the listing.
        for (int opening = 0; opening < 3; ++opening) {
            page.menu->Refrash();
            QCOMPARE(page.table()->rowCount(), 8);
            QCOMPARE(page.column(0).mid(6), (QStringList{"SSD", ""}));
            QVERIFY(!page.table()->item(7, 0));
            // Blanks that pad the model field stay.
            QCOMPARE(page.column(1).mid(6), (QStringList{ModelField("ZPK512GBS3 SATA SSD"),
                                                         ModelField("Other Disk 1TB")}));
            QCOMPARE(bus.listingRuns(), opening + 1);
        }
        QCOMPARE(page.column(0).mid(0, 6), (QStringList{"Motherboard", "BIOS", "Processor", "OS",
                                                        "Physical memory", "SATA Driver"}));
        QCOMPARE(page.cell(4, 1), QStringLiteral("0 MB / 0 MB"));

        // A drive gone since the last opening loses its row; the first row keeps "SSD".
        bus.setListing({bus.dir() + "/sdc"});
        page.menu->Refrash();
        QCOMPARE(page.column(0).mid(6), QStringList{"SSD"});
        QCOMPARE(page.column(1).mid(6), QStringList{ModelField("Other Disk 1TB")});

        // No answering drive: the machine rows alone.
        bus.setListing({bus.dir() + "/sdb"});
        page.menu->Refrash();
        QCOMPARE(page.table()->rowCount(), 6);
    }

    void modelStopsAtZeroByte() {
        StandIns standIns;
        Page page;
        FakeDriveBus bus;
        FakeDrive &drive = bus.addDrive("sda").model("ZPK0512");
        drive.identify.bytes[2 * 27 + 7] = 0;  // the model's 7th character
        page.menu->Refrash();
        QCOMPARE(page.cell(6, 1), QStringLiteral("ZPK051"));
        QCOMPARE(page.cell(6, 1), page.menu->PrintIdentify(drive.identify.bytes + 2 * 27, 20));
    }
};

QTEST_MAIN(TestSysDetailsMenu)
#include "test_sysdetailsmenu.moc"
