// The main window shell and the resource bundle, offscreen.
#include <sys/stat.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QResource>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <memory>

#include "boxwatcher.h"
#include "custombutton.h"
#include "layoutfonts.h"
#include "mainwindow.h"
#include "rasteronly.h"
#include "testwindow.h"

namespace {

// Prefix shared by every image name; Button matches a button's NormalIconPath against it joined
// with the name.
const QString kImages = ":/image/image/";

// Stands in for the desktop's document viewer.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL handed to open, in the order of the calls; the tests check both the count and the
    // entries.
    QList<QUrl> opened;
public slots:
    // Called by name: the "open" passed to setUrlHandler must match this slot's name.
    void open(const QUrl &url) { opened << url; }
};

// Runs a test in the folder work with the viewer caught; puts both back at its end, also
// when a check fails.
class ViewerIn {
public:
    // Records the current directory before changing it; changed_ stays false when setCurrent
    // fails, and each test checks changed() before going on.
    explicit ViewerIn(const QString &work) : before_(QDir::currentPath()) {
        changed_ = QDir::setCurrent(work);
        QDesktopServices::setUrlHandler("", &viewer, "open");  // a URL without scheme
        // File URLs, which QUrl::fromLocalFile produces, reach viewer instead of the desktop.
        QDesktopServices::setUrlHandler("file", &viewer, "open");
    }
    // The body unsets the handlers before the viewer member is destroyed, so no handler ever
    // points at a dead object.
    ~ViewerIn() {
        QDesktopServices::unsetUrlHandler("");
        QDesktopServices::unsetUrlHandler("file");
        QDir::setCurrent(before_);
    }
    ViewerIn(const ViewerIn &) = delete;
    ViewerIn &operator=(const ViewerIn &) = delete;

    bool changed() const { return changed_; }
    UrlCatcher viewer;

private:
    QString before_;
    bool changed_ = false;
};

// Both sides of an image comparison go through one format, so QImage equality compares pixels and
// not formats.
QImage Rgba(const QImage &image) {
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Renders the icon the button shows now at its icon size; the hover swap changes exactly this.
QImage IconImage(const QAbstractButton *button) {
    return Rgba(button->icon().pixmap(button->iconSize()).toImage());
}

// The local position is derived from the global one; sendEvent delivers at once, so the effect can
// be checked on the very next line.
void SendMouse(QWidget *target, QEvent::Type type, const QPoint &global, Qt::MouseButton button,
               Qt::MouseButtons held) {
    const QPoint local = target->mapFromGlobal(global);
    QMouseEvent event(type, local, local, global, button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Stops at the first pixel whose alpha is below 255; an empty image counts as opaque.
bool AllOpaque(const QImage &image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 255) return false;
    return true;
}

}  // namespace

// Most test functions get a freshly built window, shown at (100, 80); the image checks named in
// WithoutWindow run with none.
class ShellTest : public QObject {
    Q_OBJECT

private:
    // Reset in cleanup, which destroys the window before init builds the next one.
    std::unique_ptr<TestWindow> app;
    MainWindow *window = nullptr;

    // Finds a button by its resting image, or nullptr when none has it.
    CustomButton *Button(const QString &normalImage) const {
        for (CustomButton *b : window->findChildren<CustomButton *>())
            if (b->NormalIconPath == kImages + normalImage) return b;
        return nullptr;
    }

    // Direct children with the panel's rectangle, in child order, which is creation order;
    // startsOnHomePage relies on the home page coming first.
    QList<QWidget *> Containers() const {
        QList<QWidget *> found;
        for (QWidget *w : window->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (w->geometry() == QRect(20, 115, 760, 445)) found << w;
        return found;
    }

private slots:
    void initTestCase() { UseLayoutFonts(); }

    // Matched by name against the running test function: a renamed function would get a window
    // built for it again.
    static bool WithoutWindow() {
        const QByteArray name = QTest::currentTestFunction();
        return name == "bundle" || name == "backgroundPanel" ||
               name == "openGLLeftOutForTheApplicationAlone";
    }

    // Runs before each test function and before each of its data rows.
    void init() {
        // The bundle's checks read images only: no window to build for them.
        if (WithoutWindow()) return;
        app = std::make_unique<TestWindow>();
        window = &app->window();
        // A known start position: dragMovesWindow measures movement from it, and the exit-button
        // test checks that it stays unchanged.
        window->move(100, 80);
        window->show();
        // grab and mapToGlobal are only meaningful once the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    // The pointer is cleared along with the window it points into.
    void cleanup() { app.reset();
        window = nullptr; }

    // main() leaves Qt's OpenGL integration out of the application object, unless the
    // environment names one, and the programs it starts afterwards see the environment
    // as the operator left it.
    void openGLLeftOutForTheApplicationAlone_data() {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("during");
        // Unset: the application sees "none" during the call. Named: the value is kept. Set but
        // empty: it stays set and empty.
        QTest::newRow("unset") << false << QByteArray() << QByteArray("none");
        QTest::newRow("an integration named")
            << true << QByteArray("xcb_glx") << QByteArray("xcb_glx");
        QTest::newRow("set empty") << true << QByteArray() << QByteArray();
    }
    void openGLLeftOutForTheApplicationAlone() {
        QFETCH(bool, set);
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, during);
        const char name[] = "QT_XCB_GL_INTEGRATION";
        // The operator's own setting is saved here and restored before the checks, since a failing
        // QVERIFY returns at once and would otherwise leave the environment changed.
        const bool wasSet = qEnvironmentVariableIsSet(name);
        const QByteArray was = qgetenv(name);
        if (set)
            qputenv(name, value);
        else
            qunsetenv(name);

        LeaveOutOpenGL();
        const bool setDuring = qEnvironmentVariableIsSet(name);
        const QByteArray valueDuring = qgetenv(name);
        PutBackOpenGLChoice();
        QProcess child;
        // ${VAR-unset} prints "unset" only when the variable is not set at all, so an empty
        // setting prints an empty line and the two cases stay apart.
        child.start("/bin/sh", {"-c", "echo \"${QT_XCB_GL_INTEGRATION-unset}\""});
        const bool ended = child.waitForFinished(60000);
        // trimmed drops the newline echo adds.
        const QByteArray seen = child.readAllStandardOutput().trimmed();
        if (wasSet)
            qputenv(name, was);
        else
            qunsetenv(name);

        QVERIFY(setDuring);
        QCOMPARE(valueDuring, during);
        QVERIFY(ended);
        QCOMPARE(seen, set ? value : QByteArray("unset"));
    }

    void windowIsFixedFramelessAndTranslucent() {
        QCOMPARE(window->windowType(), Qt::Window);
        // Removing the type bits leaves only CustomizeWindowHint, with no title-bar or frame
        // hints, so the window is frameless; equal minimum and maximum sizes fix it at 800×600.
        QCOMPARE(window->windowFlags() & ~Qt::WindowType_Mask,
                 Qt::WindowFlags(Qt::CustomizeWindowHint));
        QVERIFY(window->testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(window->size(), QSize(800, 600));
        QCOMPARE(window->minimumSize(), QSize(800, 600));
        QCOMPARE(window->maximumSize(), QSize(800, 600));
        QCOMPARE(window->windowTitle(), QString("MainWindow"));
        QVERIFY(window->centralWidget());
        QCOMPARE(window->centralWidget()->objectName(), QString("centralWidget"));
        QVERIFY(!window->windowIcon().isNull());

        // What the window paints: corners see through, the panel is white.
        const QImage shot = Rgba(window->grab().toImage());
        // Alpha 0 at all four corners: the translucent background lets the clear corners of
        // back.png show through.
        for (const QPoint &corner :
             {QPoint(0, 0), QPoint(799, 0), QPoint(0, 599), QPoint(799, 599)})
            QCOMPARE(qAlpha(shot.pixel(corner)), 0);
    }

    // The window ignores a parent it is given: it stays a frameless top-level window.
    void staysTopLevelWithAParent() {
        QWidget owner;
        BoxWatcher boxes;  // no drive on the bus: the start-up says so
        // Built with owner as parent, yet it must come out parentless.
        MainWindow child(&owner);
        QCOMPARE(child.parentWidget(), static_cast<QWidget *>(nullptr));
        QVERIFY(child.isWindow());
        QCOMPARE(child.windowFlags() & ~Qt::WindowType_Mask,
                 Qt::WindowFlags(Qt::CustomizeWindowHint));
    }

    void buttons_data() {
        QTest::addColumn<QString>("normal");
        QTest::addColumn<QString>("hover");
        QTest::addColumn<QRect>("geometry");
        // Title buttons are 34 wide and step leftward from 746 (746, 712, 678, 644); nav buttons
        // are 100 wide and abut from 268 to 668 + 100 = 768, all at y 41.
        const QSize title(34, 34), nav(100, 74);
        QTest::newRow("exit") << "icon_close.png"
                              << "icon_close_push.png" << QRect({746, 0}, title);
        QTest::newRow("zoom out") << "icon_-.png"
                                  << "icon_-_push.png" << QRect({712, 0}, title);
        QTest::newRow("information") << "icon_info.png"
                                     << "icon_info_push.png" << QRect({678, 0}, title);
        QTest::newRow("home") << "icon_home.png"
                              << "icon_home_push.png" << QRect({644, 0}, title);
        QTest::newRow("disk info") << "nav_Disk-Info.png"
                                   << "nav_Disk-Info_push.png" << QRect({268, 41}, nav);
        QTest::newRow("health") << "nav_Health-Status.png"
                                << "nav_Health-Status_push.png" << QRect({368, 41}, nav);
        QTest::newRow("smart") << "nav_SMART.png"
                               << "nav_SMART_push.png" << QRect({468, 41}, nav);
        QTest::newRow("tools") << "nav_tool.png"
                               << "nav_tool_push.png" << QRect({568, 41}, nav);
        QTest::newRow("sys details") << "nav_System-Details.png"
                                     << "nav_System-Details_push.png" << QRect({668, 41}, nav);
    }

    // Place, size, look, and the image swap on hover.
    void buttons() {
        QFETCH(QString, normal);
        QFETCH(QString, hover);
        QFETCH(QRect, geometry);
        CustomButton *button = Button(normal);
        QVERIFY(button);
        QCOMPARE(button->parentWidget(), window);
        QCOMPARE(button->geometry(), geometry);
        QCOMPARE(button->minimumSize(), geometry.size());
        QCOMPARE(button->maximumSize(), geometry.size());
        QVERIFY(button->isFlat());
        QCOMPARE(button->styleSheet(), QString("background-color: rgba(255, 255, 255, 0);"));
        QCOMPARE(button->HoverIconPath, kImages + hover);
        QCOMPARE(button->iconSize(), geometry.size());

        const QImage resting = Rgba(QImage(kImages + normal));
        const QImage lit = Rgba(QImage(kImages + hover));
        // The two images must differ, or the swap checks below would pass without any swap.
        QVERIFY(resting != lit);
        QCOMPARE(IconImage(button), resting);
        // Enter and Leave are sent directly, so the hover state changes with no pointer movement.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(button, &enter);
        QCOMPARE(IconImage(button), lit);
        QCOMPARE(button->iconSize(), geometry.size());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
        QCOMPARE(IconImage(button), resting);
    }

    void startsOnHomePage() {
        const QList<QWidget *> containers = Containers();
        // Six pages share the panel rectangle, and only the first one made is visible.
        QCOMPARE(containers.size(), 6);
        QWidget *home = containers.first();  // made first
        for (QWidget *c : containers) QCOMPARE(c->isVisible(), c == home);
        QVERIFY(home->autoFillBackground());
        // The background texture is the same in all three colour groups, so the page looks the
        // same when the window is inactive.
        for (QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            QCOMPARE(home->palette().brush(group, QPalette::Window).texture().size(),
                     QSize(760, 445));
        const QImage shot = Rgba(window->grab().toImage());
        const QImage picture = Rgba(QImage(kImages + "index_img.png"));
        // The painted panel must match index_img.png pixel for pixel.
        QCOMPARE(shot.copy(20, 115, 760, 445), picture);

        // At rest, every nav button shows its normal image.
        for (const char *nav : {"nav_Disk-Info.png", "nav_Health-Status.png", "nav_SMART.png",
                                "nav_tool.png", "nav_System-Details.png"}) {
            CustomButton *button = Button(nav);
            QVERIFY(button);
            QCOMPARE(IconImage(button), Rgba(QImage(kImages + nav)));
        }
    }

    void versionLabel() {
        QLabel *label = nullptr;
        // Found only by this exact text, so a changed version string leaves label null and the
        // test fails.
        for (QLabel *l : window->findChildren<QLabel *>())
            if (l->text() == "Tandel Kestrelwatch Version: 2.0.0") label = l;
        QVERIFY(label);
        QCOMPARE(label->parentWidget(), window);
        QCOMPARE(label->geometry(), QRect(20, 560, 250, 30));
        QCOMPARE(label->font().family(), QString("Arial Regular"));
        QCOMPARE(label->font().pointSize(), 10);
        QCOMPARE(label->font().weight(), 15);
        for (QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            QCOMPARE(label->palette().color(group, label->foregroundRole()), QColor("#444444"));
    }

    // The layouts' faces must land on metric-compatible ones, not the default face.
    void layoutFacesResolve() {
        for (const char *family : {"Arial Regular", "Arial Bold"}) {
            // QFontInfo reports the face actually matched, not the one asked for.
            const QString resolved = QFontInfo(QFont(family, 10)).family();
            QVERIFY2(resolved == "Liberation Sans" || resolved == "Arial", qPrintable(resolved));
        }
    }

    void dragMovesWindow_data() {
        QTest::addColumn<int>("buttonCode");
        QTest::addColumn<QPoint>("pressAt");  // window coordinates
        // The rows press with each button on three different non-button widgets; any of them must
        // drag.
        QTest::newRow("left on ground") << int(Qt::LeftButton) << QPoint(400, 20);
        QTest::newRow("middle on version label") << int(Qt::MiddleButton) << QPoint(60, 575);
        QTest::newRow("right on home picture") << int(Qt::RightButton) << QPoint(300, 300);
    }

    void dragMovesWindow() {
        QFETCH(int, buttonCode);
        const auto button = Qt::MouseButton(buttonCode);
        QFETCH(QPoint, pressAt);
        QWidget *target = window->childAt(pressAt);
        QVERIFY(target);
        // A press on a button must not drag, so the target must be something else.
        QVERIFY(!qobject_cast<QAbstractButton *>(target));

        const QPoint start = window->pos();
        const QPoint pressGlobal = window->mapToGlobal(pressAt);
        SendMouse(target, QEvent::MouseButtonPress, pressGlobal, button, button);
        // With no frame: the window is at (100, 80) and the press at (400, 20), so pressGlobal is
        // (500, 100) and to is (537, 77); the window must then sit at (137, 57).
        const QPoint to = pressGlobal + QPoint(37, -23);
        SendMouse(target, QEvent::MouseMove, to, Qt::NoButton, button);
        // The corner goes to the pointer less the press offset, so the press point stays
        // under the pointer; the offscreen platform adds a frame that a desktop does not draw.
        const QPoint frame = window->geometry().topLeft() - window->pos();
        QCOMPARE(window->pos(), to - pressAt);
        QCOMPARE(window->mapToGlobal(pressAt) - frame, to);
        QVERIFY(window->pos() != start);
        // Releasing ends the drag.
        SendMouse(target, QEvent::MouseButtonRelease, to, button, Qt::NoButton);

        // Released: moving no longer drags.
        const QPoint rest = window->pos();
        // A move with no button held must leave the window where it is.
        SendMouse(target, QEvent::MouseMove, to + QPoint(50, 50), Qt::NoButton, Qt::NoButton);
        QCOMPARE(window->pos(), rest);
    }

    // released() fires when a held button loses the pointer: the exit slot runs then.
    void draggingOffHeldButtonRunsItsSlot() {
        CustomButton *exit = Button("icon_close.png");
        QVERIFY(exit);
        // (17, 17) is the centre of the 34×34 button.
        const QPoint inside = exit->mapToGlobal(QPoint(17, 17));
        SendMouse(exit, QEvent::MouseButtonPress, inside, Qt::LeftButton, Qt::LeftButton);
        QVERIFY(window->isVisible());
        // Sixty pixels down leaves the button while it is still held; the window is hidden before
        // any release is sent.
        SendMouse(exit, QEvent::MouseMove, inside + QPoint(0, 60), Qt::NoButton, Qt::LeftButton);
        QVERIFY(!window->isVisible());
        QVERIFY(window->pos() == QPoint(100, 80));  // the press on a button did not drag
    }

    void minimiseButtonMinimises() {
        QTest::mouseClick(Button("icon_-.png"), Qt::LeftButton);
        QVERIFY(window->isMinimized());
    }

    // The viewer gets the copy as a local file, whatever the working directory's path
    // holds: "#", "?" and "%" stay part of the path.
    void informationCopiesPolicyOnceAndOpensIt_data() {
        QTest::addColumn<QString>("subdirectory");
        QTest::newRow("plain path") << "";
        QTest::newRow("path with # ? %") << "a #b?c%41d";
    }
    void informationCopiesPolicyOnceAndOpensIt() {
        QFETCH(QString, subdirectory);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The second row nests the work folder in a name holding "#", "?" and a valid percent
        // escape, all of which a URL could misread.
        const QString work = subdirectory.isEmpty() ? dir.path() : dir.filePath(subdirectory);
        QVERIFY(QDir().mkpath(work));
        ViewerIn in(work);
        // Each check below needs the working directory changed, so a failed change must stop the
        // test here.
        QVERIFY(in.changed());
        UrlCatcher &viewer = in.viewer;

        // Built after ViewerIn has changed the directory, so it points into the temporary folder.
        const QString target = QDir::currentPath() + "/License_and_IPR_Policy.pdf";
        QFile policy(":/1.pdf");
        QVERIFY(policy.open(QIODevice::ReadOnly));
        const QByteArray bundled = policy.readAll();

        CustomButton *info = Button("icon_info.png");
        QVERIFY(info);
        QTest::mouseClick(info, Qt::LeftButton);
        QFile copy(target);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), bundled);
        copy.close();
        QCOMPARE(viewer.opened.size(), 1);
        QCOMPARE(viewer.opened.first(), QUrl::fromLocalFile(target));
        // The round trip through toLocalFile must give back the very same path, with "#", "?" and
        // "%" still in it.
        QCOMPARE(viewer.opened.first().toLocalFile(), target);
        // Readable by all, as in the bundle, and the operator may change it.
        const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                        QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
        // Equivalent to mode 0644.
        QCOMPARE(copy.permissions(), mode);

        // The operator's own copy is never replaced.
        QVERIFY(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
        copy.write("edited by the operator");
        copy.close();
        QTest::mouseClick(info, Qt::LeftButton);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("edited by the operator"));
        QCOMPARE(viewer.opened.size(), 2);
        QCOMPARE(viewer.opened.last(), QUrl::fromLocalFile(target));

    }

    // A run killed while it wrote the copy, or one that met a full disk, left the start
    // of the document: the next press puts the whole document there.
    void informationMendsACutCopy() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        ViewerIn in(dir.path());
        QVERIFY(in.changed());
        UrlCatcher &viewer = in.viewer;
        QFile policy(":/1.pdf");
        QVERIFY(policy.open(QIODevice::ReadOnly));
        const QByteArray bundled = policy.readAll();
        const QString target = QDir::currentPath() + "/License_and_IPR_Policy.pdf";
        // Two cuts: an empty file, and the document's first 8192 bytes; a click must restore the
        // whole document each time.
        for (const QByteArray &cut : {QByteArray(), bundled.left(8192)}) {
            QFile copy(target);
            QVERIFY(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
            copy.write(cut);
            copy.close();
            QTest::mouseClick(Button("icon_info.png"), Qt::LeftButton);
            QVERIFY(copy.open(QIODevice::ReadOnly));
            QCOMPARE(copy.readAll(), bundled);
        }
        // One open per click.
        QCOMPARE(viewer.opened.size(), 2);
    }

    // Someone who can write to the working directory planted something at the copy's
    // name: it stays as it is, nothing is written through it, and the viewer, which runs
    // as root, is not handed it. Only a regular file of the program's own user is shown.
    void informationOpensOnlyItsOwnFile_data() {
        QTest::addColumn<QString>("planted");
        QTest::newRow("link to a file") << "link to a file";
        QTest::newRow("dangling link") << "dangling link";
        QTest::newRow("another user's file") << "another user's file";
        QTest::newRow("FIFO") << "FIFO";
    }
    void informationOpensOnlyItsOwnFile() {
        QFETCH(QString, planted);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        ViewerIn in(dir.path());
        QVERIFY(in.changed());
        UrlCatcher &viewer = in.viewer;

        const QString target = QDir::currentPath() + "/License_and_IPR_Policy.pdf";
        const QString victim = dir.filePath("victim");
        QStringList entries{"License_and_IPR_Policy.pdf"};
        const QByteArray plantedContent("not yours");
        // Leaves the file readable by its owner alone, so a later write permission would show in
        // the check below.
        auto plantFile = [&](const QString &name) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(plantedContent);
            file.close();
            QVERIFY(file.setPermissions(QFile::ReadOwner));
        };
        if (planted == "link to a file" || planted == "dangling link") {
            if (planted == "link to a file") {
                plantFile(victim);
                entries << "victim";
            }
            QVERIFY(QFile::link(victim, target));
        } else if (planted == "another user's file") {
            plantFile(target);
            // chown fails without root, and the row is then skipped.
            if (::chown(QFile::encodeName(target).constData(), 65534, 65534) != 0)
                QSKIP("needs root to give the file to another user");
        } else {
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0666), 0);
        }
        struct stat plantedStat;
        // lstat reads the name itself, not a link's target, so the inode, mode and owner compared
        // afterwards show whether the name was replaced, changed or given away.
        QCOMPARE(::lstat(QFile::encodeName(target).constData(), &plantedStat), 0);

        QTest::mouseClick(Button("icon_info.png"), Qt::LeftButton);
        // Nothing is handed to the viewer in any row.
        QCOMPARE(viewer.opened, QList<QUrl>());
        struct stat now;
        QCOMPARE(::lstat(QFile::encodeName(target).constData(), &now), 0);
        QCOMPARE(now.st_ino, plantedStat.st_ino);
        QCOMPARE(now.st_mode, plantedStat.st_mode);
        QCOMPARE(now.st_uid, plantedStat.st_uid);
        if (planted == "link to a file" || planted == "another user's file") {
            QFile file(planted == "link to a file" ? victim : target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), plantedContent);
            // The planted file's write bit is still off, so its permissions were not changed
            // either.
            QCOMPARE(file.permissions() & QFile::WriteOwner, QFile::Permissions());
        }
        // System makes the FIFO appear in the listing; the folder may hold only the planted name
        // and, for a link to a file, its victim, so nothing else was written.
        QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), entries);

    }

    void bundle_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        // "any" rows check only format and size.
        QTest::addColumn<QString>("ground");  // "clear": transparent corners, "opaque", "any"
        auto row = [](const QString &path, const QSize &size, const char *ground) {
            QTest::newRow(qPrintable(path)) << path << size << QString(ground);
        };
        row("back.png", {800, 600}, "clear");
        row("index_img.png", {760, 445}, "opaque");
        for (const char *name : {"close", "-", "info", "home"}) {
            row(QString("icon_%1.png").arg(name), {34, 34}, "clear");
            row(QString("icon_%1_push.png").arg(name), {34, 34}, "clear");
        }
        for (const char *name : {"Disk-Info", "Health-Status", "SMART", "tool", "System-Details"}) {
            row(QString("nav_%1.png").arg(name), {100, 74}, "clear");
            row(QString("nav_%1_push.png").arg(name), {100, 74}, "opaque");
        }
        for (const char *icon :
             {"DiskInfo/info_icon_Disk.png", "DiskInfo/info_icon_temp.png",
              "DiskInfo/info_icon_disc-drive.png", "Health/icon_Health-Status.png"})
            row(icon, {28, 28}, "clear");
        row("Health/icon_clock.png", {13, 13}, "clear");
        row("Health/icon_file.png", {24, 24}, "clear");
        for (const char *unit : {"temp_c_on", "temp_c_off", "temp_f_on", "temp_f_off"})
            row(QString("Tools/%1.png").arg(unit), {20, 20}, "clear");
        for (const char *b : {"button_edit", "button_edit_invalid", "button_save",
                              "button_save_invalid", "button_start"})
            row(QString("Tools/%1.png").arg(b), {60, 24}, "any");
        row("Tools/button_test_invalid.png", {93, 24}, "any");
        row("Tools/icon_alert.png", {25, 25}, "clear");
        row("Tools/icon_erase.png", {25, 25}, "clear");
    }

    void bundle() {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QFETCH(QString, ground);
        const QString full = kImages + path;
        // Each image must be stored in the resource uncompressed.
        QCOMPARE(QResource(full).compressionAlgorithm(), QResource::NoCompression);
        QImageReader reader(full);
        // The reader detects the format from the content, not from the file name.
        QCOMPARE(QString(reader.format()), QString("png"));
        const QImage image = reader.read();
        QCOMPARE(image.size(), size);
        if (ground == "opaque") QVERIFY(AllOpaque(Rgba(image)));
        // "clear" needs an alpha channel and full transparency at the top-left and bottom-right
        // corners.
        if (ground == "clear") {
            QVERIFY(image.hasAlphaChannel());
            const QImage rgba = Rgba(image);
            for (const QPoint &c : {QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1)})
                QCOMPARE(qAlpha(rgba.pixel(c)), 0);
        }
    }

    void backgroundPanel() {
        const QImage back = Rgba(QImage(kImages + "back.png"));
        // Inclusive bounds: right is 20 + 760 − 1 = 779 and bottom is 115 + 445 − 1 = 559.
        const QRect panel(20, 115, 760, 445);
        for (int y = panel.top(); y <= panel.bottom(); ++y)
            for (int x = panel.left(); x <= panel.right(); ++x)
                if (back.pixel(x, y) != 0xffffffffu)
                    QFAIL(qPrintable(QString("panel pixel %1,%2 not white").arg(x).arg(y)));
        // Points one pixel past each edge (left, top, right, bottom) must not be white, so the
        // white area ends exactly at the panel.
        for (const QPoint &out :
             {QPoint(19, 300), QPoint(400, 114), QPoint(780, 300), QPoint(400, 560)})
            QVERIFY(back.pixel(out) != 0xffffffffu);
    }

    void iconAndPolicy() {
        QImageReader ico(kImages + "tandel.ico");
        QList<int> sides;
        // Every frame of the icon must be square; its sides must run from 16 up to 64, with both
        // ends present.
        for (int i = 0; i < ico.imageCount(); ++i) {
            QVERIFY(ico.jumpToImage(i));
            const QImage image = ico.read();
            QCOMPARE(image.width(), image.height());
            sides << image.width();
        }
        QVERIFY(sides.contains(16));
        QVERIFY(sides.contains(64));
        QCOMPARE(*std::min_element(sides.begin(), sides.end()), 16);
        QCOMPARE(*std::max_element(sides.begin(), sides.end()), 64);

        QResource pdf(":/1.pdf");
        QVERIFY(pdf.isValid());
        QCOMPARE(pdf.compressionAlgorithm(), QResource::NoCompression);
        QFile file(":/1.pdf");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // A PDF header at the start and an end marker somewhere in the bundled document.
        QVERIFY(bytes.startsWith("%PDF-"));
        QVERIFY(bytes.contains("%%EOF"));
    }
};

// Builds a QApplication, which the widget tests need.
QTEST_MAIN(ShellTest)
#include "test_shell.moc"
