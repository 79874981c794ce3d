// How much the program's windows are enlarged on each screen, chosen before the first window.
#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <utility>

namespace platform {

// A screen as the system has it, before the program scales anything: its work area in the
// screen's own pixels and the scale its user has set (1.25 for 125 %).
struct ScreenSpace
{
    QString name; // as Qt names the screen; empty where the screens are known by their order
    QRect workArea;
    double scale = 1.0;
};

// The factor the windows take on a screen: the largest of 1.00, 1.25, ..., 2.50 not above the
// screen's own scale at which a window whose frame is designedFrame (the main window's, the
// largest) still fits the work area once enlarged by it. Where none fits, 1.00: the windows
// are then placed as they are, and the placement's fit keeps their corner on the screen.
double windowScaleFor(const QSize &workArea, double screenScale, const QSize &designedFrame);

// One variable of the environment Qt reads at start-up, and its value; none to unset it.
using Setting = std::pair<QByteArray, std::optional<QByteArray>>;

// What Qt must be told so that each screen gets its factor: each screen's factor as such
// (Qt's own rounding policies would round 1.25 to 1 or to 2), with the screen's own scale and
// any global factor taken out, and fonts given in points at 96 per inch of program pixels, so
// that every size keeps its designed proportion. Screens are named where all have names Qt
// can read back, else by their order (the primary first). No screens, no settings.
QList<Setting> scaleSettings(const QList<ScreenSpace> &screens, const QSize &designedFrame);

// Finds the screens as the system has them and sets the environment Qt reads, so that the
// application made next scales each screen's windows by that screen's factor. Called before
// the application object exists; argv is left as it is.
void chooseScreenScale(int argc, char **argv, const QSize &designedFrame);

// The native half: the screens, the primary first; none where the platform scales the windows
// itself or the screens cannot be known.
QList<ScreenSpace> screensBeforeStart(int argc, char **argv);

// A screen as a window system without a scale of its own (X11) tells it: its DPI, which Qt
// takes for the scale the user has set (Xft.dpi: 144 for 150 %).
struct SystemScreen
{
    QString name;
    double dpi = 96.0;
};

// The variables by which a user or a desktop scales Qt programs, as the user's environment
// holds them; none where unset.
struct QtScaleVariables
{
    std::optional<QByteArray> enableHighDpiScaling;
    std::optional<QByteArray> scaleFactor;
    std::optional<QByteArray> screenScaleFactors;
    std::optional<QByteArray> roundingPolicy;
    std::optional<QByteArray> fontDpi;

    static QtScaleVariables fromEnvironment();
};

// The scale Qt would give each screen under those variables: QT_SCALE_FACTOR times the
// screen's factor in QT_SCREEN_SCALE_FACTORS (by name or by order) or else the one its DPI
// makes, rounded as QT_SCALE_FACTOR_ROUNDING_POLICY says.
QList<double> qtScales(const QList<SystemScreen> &screens, const QtScaleVariables &variables);

} // namespace platform
