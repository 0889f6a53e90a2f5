// Drives whose text fields hold what a hostile drive or USB bridge can put there, run
// through the whole main window: every page, every per-drive file, every export and the
// choice of another drive. Nothing may crash or hang, write anywhere but directly into
// the working directory, follow a link, or lose a line, a row or a field.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <map>
#include <vector>

#include "boxwatcher.h"
#include "diskinfomenu.h"
#include "drivefiles.h"
#include "fakedrive.h"
#include "healthmenu.h"
#include "machinedetails.h"
#include "mainwindow.h"
#include "savedialog.h"
#include "smartmenu.h"
#include "smarttables.h"
#include "sysdetailsmenu.h"
#include "testwindow.h"
#include "toolsmenu.h"

namespace {

constexpr int kModelChars = 2 * identify::kModelWords;
constexpr int kSerialChars = 2 * identify::kSerialWords;
constexpr int kFirmwareChars = 2 * identify::kFirmwareWords;
constexpr int kTextsPerWindow = 8;  // two drives each: 16, the most the program lists
const char kPlainFirmware[] = "S9FM02.1";
const char kPassword[] = "pw-only-in-memory";

template <int N>
QByteArray Bytes(const char (&text)[N]) {
    return QByteArray(text, N - 1);
}

// What a drive or bridge may put into a text field, first character first.
struct HostileText {
    const char *name;
    QByteArray chars;
};

const std::vector<HostileText> &HostileTexts() {
    static const std::vector<HostileText> texts = {
        {"slash", "/"},
        {"a/b", "a/b"},
        {"ZPK/../../x", "ZPK/../../x"},
        {"../../../../etc/passwd", "../../../../etc/passwd"},
        {"dot dot", ".."},
        {"dot", "."},
        {"zero first character", Bytes("\0ABC")},  // the high byte of the field's first word
        {"zero first byte", Bytes("A\0BC")},       // its low byte, first in memory
        {"zero mid-field", Bytes("ABCD\0EFGH")},
        {"zero padding", QByteArray("ZP01") + QByteArray(kModelChars, '\0')},
        {"comma", ","},
        {"ZPK,1,2,3", "ZPK,1,2,3"},
        {"line feed", "\n"},
        {"carriage return and line feed", "\r\n"},
        {"line feed and a settings line", "ZPK\nPasswordValue= x"},
        {"equals and blank inside", "A= B"},
        {"byte 0x80", "\x80"},
        {"byte 0xA0", "\xA0"},
        {"byte 0xE9", "\xE9"},
        {"byte 0xFF", "\xFF"},
        {"UTF-8 lead byte alone", "\xC3"},
        {"byte-order mark", "\xEF\xBB\xBF"},
        {"byte 0x7F", "\x7F"},
        {"control bytes", "\x01\x02\x07\x08\x09\x0B\x0C\x1F"},
        {"terminal escape", "\x1b[2J"},
        {"no padding", "SBFM61.3" + QByteArray(kModelChars, 'N')},  // fills every field
        {"command substitution", "$(id)"},
        {"backticks", "`id`"},
        {"star", "*"},
        {"question mark", "?"},
        {"leading dash", "-rf"},
    };
    return texts;
}

QString Latin1(const QByteArray &chars) {
    return QString::fromLatin1(chars.constData(), chars.size());  // zero bytes kept
}

QString Latin1UpToZero(const QByteArray &chars) {
    const int zero = chars.indexOf('\0');
    return Latin1(zero < 0 ? chars : chars.left(zero));
}

// One drive of the table: its three text fields whole, first character first.
struct HostileDrive {
    QString label;
    QByteArray model, serial, firmware;

    bool served() const { return model.startsWith("ZPK"); }
    // Every drive has erase counts for each family and an SMI2246XT controller name.
    int smartRows() const {
        if (firmware.contains("S9F")) return MAX_PhisonS9;
        if (firmware.contains("SBF")) return MAX_PhisonS11Ex;  // attribute A7 is not 0
        return MAX_SMI2246XT;
    }
};

QByteArray Field(const QByteArray &chars, int length) {
    return chars.leftJustified(length, ' ', true);  // blanks, as ATA pads
}

// A text in every field of a served drive, after "ZPK" in its model, and alone in the
// model of a drive that is not served (unless the text makes it one), whose serial
// tells its files apart.
std::vector<HostileDrive> Placements(const HostileText &text, int index) {
    const QString name = QLatin1String(text.name);
    return {
        {"every field, " + name, Field("ZPK" + text.chars, kModelChars),
         Field(text.chars, kSerialChars), Field(text.chars, kFirmwareChars)},
        {"model alone, " + name, Field(text.chars, kModelChars),
         Field("HB" + QByteArray::number(index), kSerialChars),
         Field(kPlainFirmware, kFirmwareChars)},
    };
}

void Program(FakeDrive &drive, const HostileDrive &d) {
    drive.textField(identify::kModelWord, identify::kModelWords, d.model)
        .textField(identify::kSerialWord, identify::kSerialWords, d.serial)
        .textField(identify::kFirmwareWord, identify::kFirmwareWords, d.firmware)
        .attribute(0x09, 100, 100, 1234)
        .attribute(0x0C, 100, 100, 56)
        .attribute(0xA7, 100, 100, 120)   // erase count: SBF and Silicon Motion
        .attribute(0xA8, 100, 100, 3000)  // rated erase count: Silicon Motion
        .attribute(0xAD, 100, 100, 120)   // erase count: S9F
        .attribute(0xC2, 100, 100, 38)
        .threshold(0xA7, 10)
        .smiController(QStringLiteral("SMI2246XT"));
}

struct DriveFiles {
    QString history, ini, tools;
};

// The names the program must give the drive's files: model and serial cut at a zero
// byte for the health files, whole for the tools settings.
DriveFiles ExpectedFiles(const HostileDrive &d) {
    const QString health =
        "./" + SafeNamePart(Latin1UpToZero(d.model)) + "_" + SafeNamePart(Latin1UpToZero(d.serial));
    const QString tools =
        "./" + SafeNamePart(Latin1(d.model)) + "_" + SafeNamePart(Latin1(d.serial));
    return {health + "_Health.csv", health + "_Health.ini", tools + "_tools.ini"};
}

// The same names as a drive text would make them if it were used as it is.
QList<QByteArray> UnsafeNames(const HostileDrive &d) {
    const QByteArray health =
        "./" + Latin1UpToZero(d.model).toLocal8Bit() + "_" + Latin1UpToZero(d.serial).toLocal8Bit();
    const QByteArray tools =
        "./" + Latin1(d.model).toLocal8Bit() + "_" + Latin1(d.serial).toLocal8Bit();
    return {health + "_Health.csv", health + "_Health.ini", tools + "_tools.ini"};
}

// What the file system holds under a folder, by relative path.
struct Entry {
    mode_t type = 0;
    QByteArray content;  // a file's bytes, a link's target
    bool operator==(const Entry &other) const {
        return type == other.type && content == other.content;
    }
    bool operator!=(const Entry &other) const { return !(*this == other); }
};
using Tree = std::map<QByteArray, Entry>;

void Scan(const QByteArray &root, const QByteArray &relative, Tree *tree) {
    DIR *dir =
        ::opendir(relative.isEmpty() ? root.constData() : (root + '/' + relative).constData());
    if (!dir) return;
    while (const dirent *e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == "..") continue;
        const QByteArray path = relative.isEmpty() ? name : relative + '/' + name;
        const QByteArray full = root + '/' + path;
        struct stat st;
        if (::lstat(full.constData(), &st) != 0) continue;
        Entry &entry = (*tree)[path];
        entry.type = st.st_mode & S_IFMT;
        if (S_ISREG(st.st_mode)) {
            QFile file(QFile::decodeName(full));
            if (file.open(QIODevice::ReadOnly)) entry.content = file.readAll();
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n = ::readlink(full.constData(), target, sizeof target);
            if (n > 0) entry.content = QByteArray(target, int(n));
        } else if (S_ISDIR(st.st_mode)) {
            Scan(root, path, tree);
        }
    }
    ::closedir(dir);
}

// A temporary root with the working directory five folders down, so that any "../" in a
// name lands inside the root, and a folder of files outside it for links to point at.
struct Sandbox {
    QTemporaryDir root;
    QByteArray rootPath = QFile::encodeName(QDir(root.path()).canonicalPath());
    const QByteArray work = "up/up/up/up/work";

    Sandbox() {
        QDir(root.path()).mkpath(QString::fromLatin1(work));
        QDir(root.path()).mkpath(QStringLiteral("outside"));
        for (const char *name : {"outside/history", "outside/tools"}) {
            QFile file(QFile::decodeName(rootPath + '/' + name));
            if (file.open(QIODevice::WriteOnly)) file.write("kept\n");
        }
        QDir::setCurrent(QFile::decodeName(rootPath + '/' + work));
    }
    ~Sandbox() { QDir::setCurrent(QDir::tempPath()); }
    Sandbox(const Sandbox &) = delete;
    Sandbox &operator=(const Sandbox &) = delete;

    Tree scan() const {
        Tree tree;
        Scan(rootPath, QByteArray(), &tree);
        return tree;
    }
    QByteArray inWork(const QByteArray &name) const { return work + '/' + name; }
    QByteArray outside(const char *name) const { return rootPath + "/outside/" + name; }

    // The folders that an unsafe name needs on its way, made, so that a name that kept
    // its "/" or "../" would be written somewhere instead of failing to open.
    void openEscapeRoutes(const QByteArray &unsafeName) const {
        const int zero = unsafeName.indexOf('\0');
        const QByteArray name = zero < 0 ? unsafeName : unsafeName.left(zero);  // as open() sees it
        const int slash = name.lastIndexOf('/');
        QByteArray path;
        for (const QByteArray &part : name.left(slash).split('/')) {
            path += part + '/';
            if (part.isEmpty() || part == "." || part == "..") continue;
            ::mkdir(path.constData(), 0700);
        }
    }
};

QByteArray NameInWork(const QString &fileName) {
    return QFile::encodeName(fileName).mid(2);  // without "./"
}

QByteArray ReadBytes(const QString &fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool IsRegularFile(const QString &fileName) {
    struct stat st;
    return ::lstat(QFile::encodeName(fileName).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Runs an export slot, naming fileName in its save dialog.
void Export(TestWindow &app, const char *slot, const QString &fileName) {
    DialogSeen seen;
    QPointer<QTimer> poll = AnswerSaveDialog(fileName, &seen, &app.window());
    app.slot(slot);
    if (!seen.shown) delete poll.data();
    QVERIFY2(seen.shown, slot);
}

int IdentifyRowOf(int word) {
    for (int r = 0; r < MAX_Identify; ++r)
        if (QByteArray(pIdentifyAA[r].firstWord).toInt() == word) return r;
    return -1;
}

// A drive text as the identify export writes it: one line.
QByteArray OneLine(const QByteArray &chars) {
    QString text = Latin1(chars);
    for (QChar &c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0)) c = QLatin1Char(' ');
    return text.toLocal8Bit();
}

class HostileWalk {
public:
    HostileWalk(const Sandbox &sandbox, TestWindow &app, const std::vector<HostileDrive> &drives)
        : sandbox_(sandbox), app_(app), drives_(drives) {}

    // Chooses drive i and runs everything an operator can do with it; then checks what
    // was written. linked: links to files outside stand at the drive's file names.
    // exportSMART: the attribute table is exported too (its cells hold no drive text,
    // so once a window is enough; save dialogs are the slow part of the walk).
    void run(int i, bool linked, bool exportSMART) {
        const HostileDrive &d = drives_[i];
        const DriveFiles files = ExpectedFiles(d);
        for (const QString &name : {files.history, files.ini, files.tools}) {
            const QByteArray bytes = NameInWork(name);
            QVERIFY2(!bytes.contains('/') && !bytes.contains('\0') && bytes != "." && bytes != "..",
                     qPrintable(d.label + ": " + name));
        }
        if (linked) {
            QVERIFY(::symlink(sandbox_.outside("history").constData(),
                              QFile::encodeName(files.history).constData()) == 0);
            QVERIFY(::symlink(sandbox_.outside("missing").constData(),
                              QFile::encodeName(files.ini).constData()) == 0);
            QVERIFY(::symlink(sandbox_.outside("tools").constData(),
                              QFile::encodeName(files.tools).constData()) == 0);
        }
        // No row goes through the planted link: both clicks' rows are refused.
        if (linked) refusedRows << files.history << files.history;
        const Tree before = sandbox_.scan();
        const QString tag = QString::number(i);
        const QString identifyExport = "identify-" + tag + ".csv";
        const QString smartExport = "smart-" + tag + ".csv";
        const QString healthExport = "health-" + tag + ".csv";

        choose(i);
        if (QTest::currentTestFailed()) return;
        drivePages(d);
        if (QTest::currentTestFailed()) return;

        // The pages of a drive that is not served stay under their notice, and the
        // S.M.A.R.T. page's tables keep the drive before: only served drives export.
        const bool exports = d.served();
        QList<QByteArray> written = {NameInWork(files.history), NameInWork(files.ini),
                                     NameInWork(files.tools)};
        gHealthMenu->RecordingBox->setChecked(true);
        app_.slot("HealthCeck", Q_ARG(bool, true));
        if (exports) {
            Export(app_, "HealthFile", healthExport);
            written << QFile::encodeName(healthExport);
        }
        const QByteArray historyExported = ReadBytes(files.history);
        gHealthMenu->RecordingBox->setChecked(false);
        app_.slot("HealthCeck", Q_ARG(bool, false));
        app_.slot("ToolsEdit");
        gTools->PasswordEdit->setText(QLatin1String(kPassword));
        app_.slot("ToolsSave");
        if (exports) {
            Export(app_, "OutputIdentify", identifyExport);
            written << QFile::encodeName(identifyExport);
        }
        if (exports && exportSMART) {
            Export(app_, "OutputSMART", smartExport);
            written << QFile::encodeName(smartExport);
        }
        if (QTest::currentTestFailed()) return;

        checkWrites(d, before, sandbox_.scan(), written);
        if (linked) {
            // The history's link is not written through; the others are replaced.
            QVERIFY2(!IsRegularFile(files.history), qPrintable(d.label));
            QVERIFY2(!QFile::exists(healthExport), qPrintable(d.label));
        } else {
            checkHistory(d, ReadBytes(files.history));
            if (exports) QCOMPARE(ReadBytes(healthExport), historyExported);
        }
        checkIni(d, ReadBytes(files.ini));
        checkTools(d, ReadBytes(files.tools));
        if (exports) checkIdentifyExport(d, ReadBytes(identifyExport));
        if (exports && exportSMART) checkSMARTExport(d, ReadBytes(smartExport));
    }

    // The pages that list every drive, for all of them at once: the disk page lists them
    // again and keeps the current one, the system-details page gives each a row.
    void listingPages() {
        const int current = gDiskInfoMenu->DeviceCombo->currentIndex();
        app_.slot("SelectDiskInfo");
        checkDiskPage(drives_[current], current);
        app_.slot("SelectSysDetails");
        QTableWidget *info = gSysDetails->InfoTable;
        QCOMPARE(info->rowCount(), kMachineRows + int(drives_.size()));
        for (size_t i = 0; i < drives_.size(); ++i) {
            const QTableWidgetItem *row = info->item(kMachineRows + int(i), 1);
            QVERIFY2(row, qPrintable(context(drives_[i], "system-details row")));
            QCOMPARE(row->text(), Latin1UpToZero(drives_[i].model));
        }
    }

    QStringList refusedRows;  // the history of each row refused so far, in order

private:
    QString context(const HostileDrive &d, const char *what) const {
        return d.label + ": " + QLatin1String(what);
    }

    // The choice in the drive combo box: the disk page and the drive's files follow it.
    void choose(int i) {
        const HostileDrive &d = drives_[i];
        DiskInfoMenu *disk = gDiskInfoMenu;
        disk->DeviceCombo->setCurrentIndex(i);
        const DriveFiles files = ExpectedFiles(d);
        QCOMPARE(gHealthMenu->HealthCsvPath, files.history);
        QCOMPARE(gTools->ToolsIniPath, files.tools);
        // The start-up leaves the first drive's identity to the page's first showing.
        if (i > 0) checkDiskPage(d, i);
    }

    void checkDiskPage(const HostileDrive &d, int i) {
        DiskInfoMenu *disk = gDiskInfoMenu;
        QCOMPARE(disk->DeviceCombo->count(), int(drives_.size()));
        QCOMPARE(disk->DeviceCombo->currentIndex(), i);
        QCOMPARE(disk->ModelLabel->text(), Latin1UpToZero(d.model));
        QCOMPARE(disk->SerialLabel->text(), Latin1UpToZero(d.serial));
        QCOMPARE(disk->FirmwareLabel->text(), Latin1UpToZero(d.firmware));
    }

    // The pages that show the current drive.
    void drivePages(const HostileDrive &d) {
        app_.slot("SelectHealth");
        QCOMPARE(gHealthMenu->NotSupportedOverlay->isHidden(), d.served());

        app_.slot("SelectSMART");
        QTableWidget *identify = gSMARTMenu->IdentifyTable;
        QCOMPARE(identify->rowCount(), MAX_Identify);
        QCOMPARE(gSMARTMenu->NotSupportedOverlay->isHidden(), d.served());
        if (d.served()) {
            QCOMPARE(gSMARTMenu->SMARTTable->rowCount(), d.smartRows());
            const QTableWidgetItem *model = identify->item(IdentifyRowOf(identify::kModelWord), 1);
            QVERIFY2(model, qPrintable(context(d, "model cell")));
            QCOMPARE(model->text(), Latin1(d.model));
        }

        app_.slot("SelectTools");
        QCOMPARE(gTools->NotSupportedOverlay->isHidden(), d.served());
    }

    // Whatever changed under the root is one of the names, a regular file directly in
    // the working directory.
    void checkWrites(const HostileDrive &d, const Tree &before, const Tree &after,
                     const QList<QByteArray> &names) {
        QSet<QByteArray> allowed;
        for (const QByteArray &name : names) allowed << sandbox_.inWork(name);
        Tree all = before;
        all.insert(after.begin(), after.end());
        for (const auto &item : all) {
            const QByteArray &path = item.first;
            const auto was = before.find(path), is = after.find(path);
            const bool same = was != before.end() && is != after.end() && was->second == is->second;
            if (same) continue;
            QVERIFY2(allowed.contains(path), qPrintable(context(d, "changed outside its files: ") +
                                                        QString::fromLocal8Bit(path)));
            if (is != after.end())
                QVERIFY2(is->second.type == S_IFREG, qPrintable(context(d, "not a regular file: ") +
                                                                QString::fromLocal8Bit(path)));
        }
    }

    void checkHistory(const HostileDrive &d, const QByteArray &content) {
        QVERIFY2(content.endsWith('\n'), qPrintable(context(d, "history ends with a line feed")));
        QList<QByteArray> lines = content.split('\n');
        lines.removeLast();
        QVERIFY2(!lines.isEmpty(), qPrintable(context(d, "history")));
        QCOMPARE(lines.takeFirst(), QByteArray("Year,Month,Day,Time,Health,Erase"));
        if (d.served()) QCOMPARE(lines.size(), 2);
        const QRegularExpression row(
            QStringLiteral("\\A\\d{4},\\d{2},\\d{2},\\d{2}:\\d{2},[-+.e0-9]+,\\d+\\z"));
        for (const QByteArray &line : lines)
            QVERIFY2(row.match(QString::fromLatin1(line)).hasMatch(),
                     qPrintable(context(d, "history row: ") + QString::fromLatin1(line)));
    }

    void checkIni(const HostileDrive &d, const QByteArray &content) {
        const QRegularExpression ini(
            QStringLiteral("\\A0\nToday= \\d{4},\\d{2},\\d{2}\nErase= \\d+\\z"));
        QVERIFY2(ini.match(QString::fromLatin1(content)).hasMatch(),
                 qPrintable(context(d, "health INI: ") + QString::fromLatin1(content)));
    }

    void checkTools(const HostileDrive &d, const QByteArray &content) {
        static const char *const keys[] = {
            "AboveValue",    "UnderValue",   "CapacityValue", "HealthValue", "Life_YearValue",
            "Life_DayValue", "RefreshValue", "FromValue",     "ToValue",     "HostValue",
            "PortValue",     "EnableSMTPS",  "IDValue"};
        QList<QByteArray> lines = content.split('\n');
        QCOMPARE(lines.size(), 15);  // 14 lines, each ended
        QVERIFY2(lines.takeLast().isEmpty(), qPrintable(context(d, "tools file ends")));
        QVERIFY2(lines[0] == "0" || lines[0] == "1", qPrintable(context(d, "alert switch line")));
        for (int k = 0; k < 13; ++k)
            QVERIFY2(lines[k + 1].startsWith(QByteArray(keys[k]) + "= "),
                     qPrintable(context(d, "tools line: ") + QString::fromLocal8Bit(lines[k + 1])));
        QVERIFY2(!content.contains(kPassword) && !content.contains("PasswordValue"),
                 qPrintable(context(d, "password in the tools file")));
    }

    void checkIdentifyExport(const HostileDrive &d, const QByteArray &content) {
        QVERIFY2(!content.contains('\0') && !content.contains('\r'),
                 qPrintable(context(d, "identify export holds a zero byte or carriage return")));
        QList<QByteArray> lines = content.split('\n');
        QCOMPARE(lines.size(), MAX_Identify + 2);  // header, the rows, the last line feed
        QVERIFY(lines.takeLast().isEmpty());
        QCOMPARE(lines.takeFirst(), QByteArray("Item,Description"));
        for (int r = 0; r < MAX_Identify; ++r)
            QVERIFY2(lines[r].startsWith(QByteArray(pIdentifyAA[r].label) + ','),
                     qPrintable(context(d, "identify line: ") + QString::fromLocal8Bit(lines[r])));
        const struct {
            int word;
            const QByteArray &chars;
        } texts[] = {{identify::kSerialWord, d.serial},
                     {identify::kFirmwareWord, d.firmware},
                     {identify::kModelWord, d.model}};
        for (const auto &text : texts) {
            const int r = IdentifyRowOf(text.word);
            QCOMPARE(lines[r], QByteArray(pIdentifyAA[r].label) + ',' + OneLine(text.chars));
        }
    }

    void checkSMARTExport(const HostileDrive &d, const QByteArray &content) {
        QList<QByteArray> lines = content.split('\n');
        QCOMPARE(lines.size(), gSMARTMenu->SMARTTable->rowCount() + 2);
        QVERIFY(lines.takeLast().isEmpty());
        for (const QByteArray &line : lines)
            QVERIFY2(line.count(',') == 7,
                     qPrintable(context(d, "SMART line: ") + QString::fromLatin1(line)));
    }

    const Sandbox &sandbox_;
    TestWindow &app_;
    const std::vector<HostileDrive> &drives_;
};

}  // namespace

class TestHostileDrives : public QObject {
    Q_OBJECT

private slots:
    void everyPageAndFile_data() {
        QTest::addColumn<int>("first");
        const int count = int(HostileTexts().size());
        for (int first = 0; first < count; first += kTextsPerWindow) {
            QStringList names;
            for (int k = first; k < count && k < first + kTextsPerWindow; ++k)
                names << QLatin1String(HostileTexts()[k].name);
            QTest::newRow(qPrintable(names.join(QStringLiteral(" | ")))) << first;
        }
    }

    // A window over the drives of a few texts: the pages that list them all, then each
    // drive in turn chosen, walked and checked. The file names of the last two drives,
    // one served and one not, hold links to files outside; the served one exports the
    // attribute table.
    void everyPageAndFile() {
        QFETCH(int, first);
        std::vector<HostileDrive> drives;
        for (int k = first; k < int(HostileTexts().size()) && k < first + kTextsPerWindow; ++k)
            for (HostileDrive &d : Placements(HostileTexts()[k], k)) drives.push_back(d);

        Sandbox sandbox;
        for (const HostileDrive &d : drives)
            for (const QByteArray &name : UnsafeNames(d)) sandbox.openEscapeRoutes(name);
        FakeDriveBus bus;
        for (size_t i = 0; i < drives.size(); ++i)
            Program(bus.addDrive(QStringLiteral("sd") + QChar('a' + int(i))), drives[i]);
        BoxWatcher boxes;
        TestWindow app;
        QCOMPARE(app.startBoxes(), QStringList());

        HostileWalk walk(sandbox, app, drives);
        walk.listingPages();
        for (size_t i = 0; i < drives.size() && !QTest::currentTestFailed(); ++i)
            walk.run(int(i), i + 2 >= drives.size(), i + 2 == drives.size());
        if (QTest::currentTestFailed()) return;
        walk.listingPages();
        // The only boxes: each click's row refused at a planted link, said.
        QCOMPARE(boxes.seen().size(), walk.refusedRows.size());
        for (int k = 0; k < walk.refusedRows.size(); ++k) {
            const SeenBox &box = boxes.seen().at(k);
            QCOMPARE(box.title, QString("Alert"));
            QVERIFY2(box.text.startsWith("Could not add a row to the health history " +
                                         walk.refusedRows[k]),
                     qPrintable(box.text));
        }
    }
};

QTEST_MAIN(TestHostileDrives)
#include "test_hostiledrives.moc"
