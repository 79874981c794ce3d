// The screens before start-up where Qt itself is the way to the window system (X11 and the
// offscreen platform): a short-lived application object that only reads the screens.
//
// Asking Qt gives the screens, their names and the work areas the window manager leaves
// exactly as the application will see them, on whatever platform Qt is told to use. The probe
// runs with Qt's scaling off, so that it reads the screens' own pixels. Qt reads QT_FONT_DPI
// once per process, at the first screen it makes, and the probe's screens are the first: it
// is set to 96 already for the probe, as the application needs it. The scale the user has set
// is then what Qt would make of the X server's Xft.dpi (the DPI Qt takes for X screens) and of
// the user's variables. Qt supports one application object after another in a process; this
// one is gone before the real one is made, and no window is ever made for it.
//
// Qt's fontconfig font database ends by releasing fontconfig's current configuration, which
// fontconfig first loads if nothing has used it yet: the probe, which uses no font, would load
// every configuration file and font cache only to drop them, and the application would load
// them all again. The probe keeps one reference to the configuration for the application to
// use; the application's font database releases it at the end, as it does its own.
#include "platform/widgets/ScreenScale.h"

#include <QGuiApplication>
#include <QScreen>

#include <fontconfig/fontconfig.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace platform {

namespace {

// Sets an environment variable for the probe and gives the old value back.
class VariableForProbe
{
public:
    VariableForProbe(const char *name, const std::optional<QByteArray> &value)
        : m_name(name)
        , m_old(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
    {
        set(value);
    }
    ~VariableForProbe() { set(m_old); }
    VariableForProbe(const VariableForProbe &) = delete;
    VariableForProbe &operator=(const VariableForProbe &) = delete;

private:
    void set(const std::optional<QByteArray> &value)
    {
        if (value)
            qputenv(m_name, *value);
        else
            qunsetenv(m_name);
    }

    const char *m_name;
    std::optional<QByteArray> m_old;
};

// The X server's resources, as xrdb has set them on the root window.
QByteArray xResources(xcb_connection_t *connection)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const xcb_screen_t *root = xcb_setup_roots_iterator(setup).data;
    if (!root)
        return {};
    const xcb_get_property_cookie_t cookie = xcb_get_property(
        connection, false, root->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 64 * 1024);
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (!reply || reply->format != 8)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

// The DPI Qt takes for every X screen: Xft.dpi where set, otherwise 96.
double xDpi()
{
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return 96.0;
    for (const QByteArray &line : xResources(x11->connection()).split('\n')) {
        if (!line.startsWith("Xft.dpi:"))
            continue;
        bool ok = false;
        const int dpi = line.mid(int(sizeof "Xft.dpi:") - 1).trimmed().toInt(&ok);
        if (ok && dpi > 0)
            return dpi;
    }
    return 96.0;
}

} // namespace

QList<ScreenSpace> screensBeforeStart(int argc, char **argv)
{
    const QtScaleVariables users = QtScaleVariables::fromEnvironment();
    // The probe takes the options meant for the application (-platform, -display) out of the
    // list it is given; the application gets the list untouched.
    std::vector<char *> arguments(argv, argv + argc);
    arguments.push_back(nullptr);
    int count = argc;
    const VariableForProbe unscaled("QT_ENABLE_HIGHDPI_SCALING", QByteArray("0"));
    const VariableForProbe noGlobalFactor("QT_SCALE_FACTOR", std::nullopt);
    const VariableForProbe noScreenFactors("QT_SCREEN_SCALE_FACTORS", std::nullopt);
    const VariableForProbe fontDpi("QT_FONT_DPI", QByteArray("96"));
    // A desktop theme is of no use for reading screens, and loading one costs time.
    const VariableForProbe noTheme("QT_QPA_PLATFORMTHEME", QByteArray());
    // Nor are the generic plugins the user asked for (input devices, tools): they are for the
    // program's own application, which loads them once.
    const VariableForProbe noGenericPlugins("QT_QPA_GENERIC_PLUGINS", std::nullopt);
    const QGuiApplication probe(count, arguments.data());
    // Loaded here once, and still current when the application's font database starts.
    FcConfigReference(nullptr);
    // On Wayland the compositor scales windows and places them; a factor of Qt's would
    // come on top of its own.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return {};
    const double dpi = QGuiApplication::platformName() == QLatin1String("xcb") ? xDpi() : 96.0;
    const QList<QScreen *> qtScreens = QGuiApplication::screens();
    QList<SystemScreen> system;
    for (const QScreen *screen : qtScreens)
        system << SystemScreen {screen->name(), dpi};
    const QList<double> scales = qtScales(system, users);
    QList<ScreenSpace> screens;
    for (int i = 0; i < qtScreens.size(); ++i)
        screens << ScreenSpace {qtScreens[i]->name(), qtScreens[i]->availableGeometry(), scales[i]};
    return screens;
}

} // namespace platform
