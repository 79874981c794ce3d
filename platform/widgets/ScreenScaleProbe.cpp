// The screens before start-up where Qt itself is the way to the window system (X11 and the
// offscreen platform): a short-lived application object that only reads the screens.
//
// The scale of an X screen is what Qt makes of it (Xft.dpi, QT_SCALE_FACTOR,
// QT_SCREEN_SCALE_FACTORS), and its work area is what the window manager says; asking Qt
// itself gives both exactly as the application will see them, on whatever platform Qt is
// told to use. Qt supports one application object after another in a process; this one is
// gone before the real one is made, and no window is ever made for it.
#include "platform/widgets/ScreenScale.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <vector>

namespace platform {

namespace {

int scaled(int length, double factor)
{
    return int(std::lround(length * factor));
}

// Qt keeps a screen's corner where the system has it and scales what lies inside it.
QRect inScreenPixels(const QRect &area, const QRect &screen, double factor)
{
    const QPoint corner = screen.topLeft();
    const QPoint offset = area.topLeft() - corner;
    return QRect(corner + QPoint(scaled(offset.x(), factor), scaled(offset.y(), factor)),
                 QSize(scaled(area.width(), factor), scaled(area.height(), factor)));
}

// Holds an environment variable away from the probe and gives it back.
class WithoutVariable
{
public:
    explicit WithoutVariable(const char *name)
        : m_name(name)
        , m_wasSet(qEnvironmentVariableIsSet(name))
        , m_value(qgetenv(name))
    {
        qputenv(m_name, QByteArray());
    }
    ~WithoutVariable()
    {
        if (m_wasSet)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }
    WithoutVariable(const WithoutVariable &) = delete;
    WithoutVariable &operator=(const WithoutVariable &) = delete;

private:
    const char *m_name;
    bool m_wasSet;
    QByteArray m_value;
};

} // namespace

QList<ScreenSpace> screensBeforeStart(int argc, char **argv)
{
    // The probe takes the options meant for the application (-platform, -display) out of the
    // list it is given; the application gets the list untouched.
    std::vector<char *> arguments(argv, argv + argc);
    arguments.push_back(nullptr);
    int count = argc;
    // A desktop theme is of no use for reading screens, and loading one costs time.
    const WithoutVariable noTheme("QT_QPA_PLATFORMTHEME");
    const QGuiApplication probe(count, arguments.data());
    // On Wayland the compositor scales windows and places them; a factor of Qt's would
    // come on top of its own.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return {};
    QList<ScreenSpace> screens;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const double factor = screen->devicePixelRatio();
        screens << ScreenSpace {
            screen->name(), inScreenPixels(screen->availableGeometry(), screen->geometry(), factor),
            factor};
    }
    return screens;
}

} // namespace platform
