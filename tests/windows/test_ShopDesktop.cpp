// The program on a real X desktop: a small laptop screen with a window manager and a taskbar
// along its bottom edge. The main window must open inside the screen less the taskbar, with
// its designed outer size once framed, carry the program's icon and the class its menu entry
// names, as root and as an ordinary user.
#include "TestMain.h"
#include "TestSupport.h"
#include "platform/widgets/WindowPlacement.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QtMath>

#include <functional>

namespace {

const QString kProgram = QStringLiteral(TOLVIK_BUILT_PROGRAM);
const QString kPanel = QStringLiteral(TOLVIK_PANEL_CLIENT);
const QString kSourceDir = QStringLiteral(TOLVIK_SOURCE_DIR);
const QSize kLaptopScreen(1366, 768);
const int kTaskbarHeight = 40;
const QStringList kAsNobody = {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                               QStringLiteral("--clear-groups")};

QString tool(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

// Whether the tests run as root: a file they make is root's.
bool runningAsRoot()
{
    QTemporaryFile probe;
    return probe.open() && QFileInfo(probe).ownerId() == 0;
}

bool giveToNobody(const QString &path)
{
    QProcess chown;
    chown.start(QStringLiteral("chown"),
                {QStringLiteral("-R"), QStringLiteral("65534:65534"), path});
    return chown.waitForFinished() && chown.exitStatus() == QProcess::NormalExit
        && chown.exitCode() == 0;
}

// A process of the desktop, ended when the desktop goes.
class DesktopProcess
{
public:
    ~DesktopProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(3000)) {
                m_process.kill();
                m_process.waitForFinished();
            }
        }
    }
    QProcess &operator*() { return m_process; }
    QProcess *operator->() { return &m_process; }

private:
    QProcess m_process;
};

// Reads one line from a process's output, waiting at most ms; empty when none came.
QString lineFrom(QProcess &process, int ms)
{
    process.waitForStarted();
    QElapsedTimer clock;
    clock.start();
    while (!process.canReadLine() && process.state() == QProcess::Running && clock.elapsed() < ms)
        process.waitForReadyRead(100);
    return QString::fromUtf8(process.readLine()).trimmed();
}

// Polls until done() says so or ms have passed; what done() said last.
bool waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QTest::qWait(100);
    }
    return true;
}

// An X server on a laptop-sized screen, its window manager and its taskbar.
class Desktop
{
public:
    // Empty when all is running, otherwise why not; skipped says that the X server itself
    // could not be started here.
    QString start(bool &skipped, const QSize &screen = kLaptopScreen,
                  const QString &xResources = {})
    {
        skipped = false;
        const QString xvfb = tool(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            skipped = true;
            return QStringLiteral("Xvfb is not installed (scripts/deps --test installs xvfb)");
        }
        for (const char *needed : {"openbox", "xprop", "xwininfo"}) {
            if (tool(QLatin1String(needed)).isEmpty())
                return QStringLiteral("%1 is missing: scripts/deps --test installs it")
                    .arg(QLatin1String(needed));
        }
        if (kPanel.isEmpty())
            return QStringLiteral("the panel client was not built: libxcb1-dev is missing");

        // The server picks a free display and writes its number on standard output.
        m_server->setProcessChannelMode(QProcess::SeparateChannels);
        m_server->start(xvfb,
                        {QStringLiteral("-displayfd"), QStringLiteral("1"),
                         QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                         QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        const QString number = lineFrom(*m_server, 20000);
        if (number.isEmpty()) {
            skipped = true;
            return QStringLiteral("Xvfb could not start: ")
                + QString::fromLocal8Bit(m_server->readAllStandardError()).trimmed();
        }
        m_display = u':' + number;

        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("DISPLAY"), m_display);
        m_environment.insert(QStringLiteral("HOME"), m_home.path());
        m_environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        m_environment.remove(QStringLiteral("XAUTHORITY"));

        m_panel->setProcessEnvironment(m_environment);
        m_panel->start(kPanel, {QStringLiteral("bottom"), QString::number(kTaskbarHeight)});
        if (lineFrom(*m_panel, 10000) != u"ready")
            return QStringLiteral("the panel did not start: ")
                + QString::fromLocal8Bit(m_panel->readAllStandardError());
        // As xrdb sets them, from the desktop's settings (Xft.dpi: the screen's scale); once a
        // client holds the server, which clears them when its last client goes.
        if (!xResources.isEmpty()
            && !output(tool(QStringLiteral("xprop")),
                       {QStringLiteral("-display"), m_display, QStringLiteral("-root"),
                        QStringLiteral("-f"), QStringLiteral("RESOURCE_MANAGER"),
                        QStringLiteral("8s"), QStringLiteral("-set"),
                        QStringLiteral("RESOURCE_MANAGER"), xResources})
                    .isEmpty())
            return QStringLiteral("xprop could not set the X resources");

        m_windowManager->setProcessEnvironment(m_environment);
        m_windowManager->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_windowManager->start(tool(QStringLiteral("openbox")), {QStringLiteral("--sm-disable")});
        // The window manager has taken the taskbar's edge once it publishes the work area.
        const QString expected = QStringLiteral("0, 0, %1, %2")
                                     .arg(screen.width())
                                     .arg(screen.height() - kTaskbarHeight);
        QString workArea;
        if (!waitUntil(
                [&] {
                    workArea = property(QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA"));
                    return workArea.startsWith(expected);
                },
                20000))
            return QStringLiteral("the window manager gave the work area '%1', not %2")
                .arg(workArea, expected);
        return {};
    }

    const QProcessEnvironment &environment() const { return m_environment; }

    // The value of an X property as xprop prints it, "-root" or a window id for window.
    QString property(const QString &window, const QString &name, const QString &format = {}) const
    {
        QStringList arguments = {QStringLiteral("-display"), m_display, QStringLiteral("-notype")};
        arguments += window == u"-root" ? QStringList {window}
                                        : QStringList {QStringLiteral("-id"), window};
        if (!format.isEmpty())
            arguments += {QStringLiteral("-f"), name, format};
        arguments.append(name);
        const QString shown = output(tool(QStringLiteral("xprop")), arguments);
        // "NAME = value", or "NAME: window id # value" for windows.
        static const QRegularExpression value(QStringLiteral("^[^ :]+(?: = |:)(.*)$"));
        return value.match(shown.trimmed())
            .captured(1)
            .remove(QStringLiteral("window id # "))
            .trimmed();
    }

    // The managed window whose class is className, or empty.
    QString windowOfClass(const QString &className) const
    {
        static const QRegularExpression ids(QStringLiteral("0x[0-9a-f]+"));
        const QString clients
            = property(QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST"));
        for (const QRegularExpressionMatch &id : ids.globalMatch(clients)) {
            if (property(id.captured(), QStringLiteral("WM_CLASS")).endsWith(className))
                return id.captured();
        }
        return {};
    }

    // The window's frame on the screen: its client area as the server has it, grown by the
    // frame that the window manager says it drew.
    QRect frameOf(const QString &window) const
    {
        const QString info
            = output(tool(QStringLiteral("xwininfo")),
                     {QStringLiteral("-display"), m_display, QStringLiteral("-id"), window});
        auto field = [&](const char *name) {
            const QRegularExpression line(QLatin1String(name) + QStringLiteral(":\\s+(-?\\d+)"));
            return line.match(info).captured(1).toInt();
        };
        const QRect client(field("Absolute upper-left X"), field("Absolute upper-left Y"),
                           field("Width"), field("Height"));
        const QStringList extents
            = property(window, QStringLiteral("_NET_FRAME_EXTENTS")).split(QStringLiteral(", "));
        if (extents.size() != 4)
            return client;
        return client.marginsAdded(QMargins(extents[0].toInt(), extents[2].toInt(),
                                            extents[1].toInt(), extents[3].toInt()));
    }

private:
    static QString output(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.start(program, arguments);
        process.waitForFinished(10000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    QTemporaryDir m_home;
    QString m_display;
    QProcessEnvironment m_environment;
    // Ended in the reverse order: the clients before their server.
    DesktopProcess m_server;
    DesktopProcess m_panel;
    DesktopProcess m_windowManager;
};

// The desktop entry's value for key, from the entry the package installs.
QString desktopEntryValue(const QString &key)
{
    const QString entry = QString::fromUtf8(testsupport::readFile(
        kSourceDir + QStringLiteral("/packaging/ru.tolvik.Tolvik.desktop.in")));
    const QRegularExpression line(QStringLiteral("^%1=(.*)$").arg(key),
                                  QRegularExpression::MultilineOption);
    return line.match(entry).captured(1);
}

// The icons of a _NET_WM_ICON value: width, height, then width × height ARGB pixels, repeated.
QList<QImage> iconsIn(const QString &value)
{
    QList<quint32> words;
    for (const QString &word : value.split(QStringLiteral(", "), Qt::SkipEmptyParts))
        words.append(word.toUInt());
    QList<QImage> icons;
    qsizetype at = 0;
    while (at + 2 <= words.size()) {
        const int width = int(words[at]);
        const int height = int(words[at + 1]);
        at += 2;
        if (width <= 0 || height <= 0 || at + qsizetype(width) * height > words.size())
            break;
        QImage icon(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                icon.setPixel(x, y, words[at++]);
        icons.append(icon);
    }
    return icons;
}

// Starts the program in folder on the desktop and waits for its main window, whose id it gives;
// "!" and why where none appeared.
QString startProgram(const Desktop &desktop, QProcess &tolvik,
                     const QProcessEnvironment &environment, const QString &folder,
                     const QString &program, const QStringList &arguments)
{
    tolvik.setProcessEnvironment(environment);
    tolvik.setWorkingDirectory(folder);
    tolvik.setProcessChannelMode(QProcess::MergedChannels);
    tolvik.start(program, arguments);
    if (!tolvik.waitForStarted())
        return u'!' + tolvik.errorString();
    const QString className = desktopEntryValue(QStringLiteral("StartupWMClass"));
    if (className.isEmpty())
        return QStringLiteral("!the menu entry names no StartupWMClass");
    QString window;
    waitUntil(
        [&] {
            window = desktop.windowOfClass(u'"' + className + u'"');
            return !window.isEmpty() || tolvik.state() != QProcess::Running;
        },
        20000);
    if (window.isEmpty())
        return QStringLiteral("!no window of the class %1 appeared: ").arg(className)
            + QString::fromLocal8Bit(tolvik.readAll());
    return window;
}

// The frame a window designed at frame takes on a screen whose work area is workArea, both in
// the screen's pixels, at factor: placed and fitted in the program's pixels, then scaled.
QRect scaledFrame(const QRect &frame, const QRect &workArea, double factor)
{
    const QRect programWorkArea(workArea.topLeft(), (QSizeF(workArea.size()) / factor).toSize());
    const QRect fitted = platform::fitIntoWorkArea(frame, programWorkArea);
    return QRect(fitted.topLeft() * factor, fitted.size() * factor);
}

// Whether each edge of frame lies near expected's: Qt keeps the frame's margins in the
// program's pixels too, each rounded, so an edge may be off by about a pixel for each of them.
bool nearly(const QRect &frame, const QRect &expected, double factor)
{
    const int slack = qCeil(factor) + 1;
    return qAbs(frame.left() - expected.left()) <= slack
        && qAbs(frame.top() - expected.top()) <= slack
        && qAbs(frame.right() - expected.right()) <= slack
        && qAbs(frame.bottom() - expected.bottom()) <= slack;
}

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3 x %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class ShopDesktopTest : public QObject
{
    Q_OBJECT

private slots:
    void mainWindowOnALaptopWithATaskbar_data();
    void mainWindowOnALaptopWithATaskbar();
    void mainWindowOnScaledScreens_data();
    void mainWindowOnScaledScreens();
};

void ShopDesktopTest::mainWindowOnALaptopWithATaskbar_data()
{
    QTest::addColumn<bool>("asNobody");
    QTest::newRow("as the user running the tests") << false;
    if (runningAsRoot())
        QTest::newRow("as an ordinary user") << true;
}

void ShopDesktopTest::mainWindowOnALaptopWithATaskbar()
{
    QFETCH(bool, asNobody);
    Desktop desktop;
    bool skipped = false;
    const QString problem = desktop.start(skipped);
    if (skipped)
        QSKIP(qPrintable(problem));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // The register folder, with the empty register that the menu's first start makes.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(testsupport::writeFile(folder.filePath(QStringLiteral("base.dat")), QByteArray()));
    QProcessEnvironment environment = desktop.environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    QString program = kProgram;
    QStringList arguments;
    if (asNobody) {
        if (tool(QStringLiteral("setpriv")).isEmpty())
            QFAIL("setpriv is missing: util-linux has it");
        QVERIFY(giveToNobody(folder.path()));
        arguments = kAsNobody + QStringList {kProgram};
        program = tool(QStringLiteral("setpriv"));
    }
    DesktopProcess tolvik;
    const QString window
        = startProgram(desktop, *tolvik, environment, folder.path(), program, arguments);
    QVERIFY2(!window.startsWith(u'!'), qPrintable(window.mid(1)));
    const QString className = desktopEntryValue(QStringLiteral("StartupWMClass"));

    // Designed at 189, 109 with its frame 1046 × 710, it would reach down to 819, under the
    // taskbar; it is moved up, the least that brings it above the taskbar, and keeps its size.
    const QRect expected(189, kLaptopScreen.height() - kTaskbarHeight - 710, 1046, 710);
    QRect frame;
    waitUntil([&] { return (frame = desktop.frameOf(window)) == expected; }, 10000);
    QVERIFY2(frame == expected,
             qPrintable(QStringLiteral("the frame is at %1,%2 %3 x %4; the program said: ")
                            .arg(frame.x())
                            .arg(frame.y())
                            .arg(frame.width())
                            .arg(frame.height())
                        + QString::fromLocal8Bit(tolvik->readAll())));

    // The class ties the window to the menu entry; the instance is the program's name.
    QCOMPARE(desktop.property(window, QStringLiteral("WM_CLASS")),
             QStringLiteral("\"tolvik\", \"%1\"").arg(className));

    // The icon is the menu entry's, in its sizes, every pixel as drawn.
    const QList<QImage> icons
        = iconsIn(desktop.property(window, QStringLiteral("_NET_WM_ICON"), QStringLiteral("32c")));
    QList<int> sizes;
    for (const QImage &icon : icons)
        sizes.append(icon.width());
    std::sort(sizes.begin(), sizes.end());
    QCOMPARE(sizes, (QList<int> {16, 22, 24, 32, 48, 64, 128}));
    // Compared premultiplied, as a pixmap holds it: a half-transparent pixel's colour does not
    // survive the way there and back exactly.
    for (const QImage &icon : icons) {
        const QImage drawn
            = QImage(kSourceDir
                     + QStringLiteral("/packaging/icons/tolvik-%1.png").arg(icon.width()))
                  .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QVERIFY2(icon.convertToFormat(QImage::Format_ARGB32_Premultiplied) == drawn,
                 qPrintable(QStringLiteral("the %1-pixel icon").arg(icon.width())));
    }
    QVERIFY2(tolvik->state() == QProcess::Running,
             qPrintable(QString::fromLocal8Bit(tolvik->readAll())));
}

// The screen's scale as a desktop sets it: the X server's Xft.dpi, or Qt's own variables as
// KDE Plasma sets them. The main window takes the largest factor at which it fits above the
// taskbar, and opens at its designed place scaled by it, fitted into the work area.
void ShopDesktopTest::mainWindowOnScaledScreens_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QString>("xResources");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<double>("factor");
    QTest::newRow("1366x768 at 125 % (Xft.dpi)") << QSize(1366, 768) << "Xft.dpi:\t120\n"
                                                 << QString() << 1.0;
    QTest::newRow("1920x1080 at 150 % (Xft.dpi)") << QSize(1920, 1080) << "Xft.dpi:\t144\n"
                                                  << QString() << 1.25;
    QTest::newRow("1920x1080 at 150 % (QT_SCALE_FACTOR)")
        << QSize(1920, 1080) << QString() << "QT_SCALE_FACTOR=1.5" << 1.25;
    QTest::newRow("2560x1440 at 200 % (QT_SCREEN_SCALE_FACTORS)")
        << QSize(2560, 1440) << QString() << "QT_SCREEN_SCALE_FACTORS=2" << 1.75;
}

void ShopDesktopTest::mainWindowOnScaledScreens()
{
    QFETCH(QSize, screen);
    QFETCH(QString, xResources);
    QFETCH(QString, variable);
    QFETCH(double, factor);
    Desktop desktop;
    bool skipped = false;
    const QString problem = desktop.start(skipped, screen, xResources);
    if (skipped)
        QSKIP(qPrintable(problem));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(testsupport::writeFile(folder.filePath(QStringLiteral("base.dat")), QByteArray()));
    QProcessEnvironment environment = desktop.environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (const char *name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI",
                             "QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR_ROUNDING_POLICY"})
        environment.remove(QLatin1String(name));
    if (!variable.isEmpty())
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    DesktopProcess tolvik;
    const QString window = startProgram(desktop, *tolvik, environment, folder.path(), kProgram, {});
    QVERIFY2(!window.startsWith(u'!'), qPrintable(window.mid(1)));

    const QRect workArea(0, 0, screen.width(), screen.height() - kTaskbarHeight);
    const QRect expected = scaledFrame(QRect(189, 109, 1046, 710), workArea, factor);
    QRect frame;
    waitUntil([&] { return nearly(frame = desktop.frameOf(window), expected, factor); }, 10000);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    static const QRegularExpression kNotInAName(QStringLiteral("[^A-Za-z0-9_]+"));
    if (const QString import = tool(QStringLiteral("import")); !import.isEmpty()) {
        const QString pictures
            = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        QDir().mkpath(pictures);
        QProcess::execute(import,
                          {QStringLiteral("-display"), desktop.environment().value("DISPLAY"),
                           QStringLiteral("-window"), QStringLiteral("root"),
                           pictures + QStringLiteral("/desktop-")
                               + QString(tag).replace(kNotInAName, QStringLiteral("-"))
                               + QStringLiteral(".png")});
    }
    QVERIFY2(nearly(frame, expected, factor),
             qPrintable(QStringLiteral("the frame is at %1, not %2; the program said: ")
                            .arg(describe(frame), describe(expected))
                        + QString::fromLocal8Bit(tolvik->readAll())));
    QVERIFY2(workArea.contains(frame), qPrintable(describe(frame)));
    QVERIFY2(tolvik->state() == QProcess::Running,
             qPrintable(QString::fromLocal8Bit(tolvik->readAll())));
}

TOLVIK_TEST_CLASS(ShopDesktopTest)
#include "test_ShopDesktop.moc"
