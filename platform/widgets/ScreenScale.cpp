// The rule that gives each screen its factor, and what Qt is told of it.
//
// The windows are designed in pixels of a 96-per-inch screen, and a screen set to 150 % would
// make the main window larger than many laptops' work area. Qt scales windows by a factor per
// screen that it takes from the system (or from QT_SCALE_FACTOR and QT_SCREEN_SCALE_FACTORS),
// rounded by a policy; no policy gives "the largest step that still fits". So the program
// finds the screens first, as the system has them, chooses each one's factor, and hands the
// factors to Qt as QT_SCREEN_SCALE_FACTORS with the pass-through rounding policy, before the
// application object reads its environment. A screen whose factor is 1 is named with it too:
// Qt gives a listed factor precedence over the system's scale only once one listed factor
// differs from 1, so where all are 1, Qt's scaling is turned off instead.
#include "platform/widgets/ScreenScale.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace platform {

namespace {

constexpr double kScaleSteps[] = {1.0, 1.25, 1.5, 1.75, 2.0, 2.25, 2.5};

// A scale read from the system as 1.2499999 is still 125 %.
constexpr double kScaleSlack = 1e-6;

// The whole screen pixels a length of program pixels takes at factor; a window of 1307.5
// screen pixels takes 1308.
int screenPixels(int length, double factor)
{
    return int(std::ceil(length * factor - kScaleSlack));
}

QByteArray factorText(double factor)
{
    return QByteArray::number(factor, 'g', 4);
}

// Names Qt can read back from QT_SCREEN_SCALE_FACTORS: all there, all different, none with the
// list's separator.
bool namedByName(const QList<ScreenSpace> &screens)
{
    QStringList seen;
    for (const ScreenSpace &screen : screens) {
        if (screen.name.isEmpty() || screen.name.contains(u';') || seen.contains(screen.name))
            return false;
        seen << screen.name;
    }
    return true;
}

} // namespace

double windowScaleFor(const QSize &workArea, double screenScale, const QSize &designedFrame)
{
    for (auto step = std::rbegin(kScaleSteps); step != std::rend(kScaleSteps); ++step) {
        if (*step > screenScale + kScaleSlack)
            continue;
        if (screenPixels(designedFrame.width(), *step) <= workArea.width()
            && screenPixels(designedFrame.height(), *step) <= workArea.height())
            return *step;
    }
    return 1.0;
}

QList<Setting> scaleSettings(const QList<ScreenSpace> &screens, const QSize &designedFrame)
{
    if (screens.isEmpty())
        return {};
    QList<QByteArray> factors;
    bool allOne = true;
    const bool byName = namedByName(screens);
    for (const ScreenSpace &screen : screens) {
        const double factor = windowScaleFor(screen.workArea.size(), screen.scale, designedFrame);
        allOne = allOne && factor == 1.0;
        factors << (byName ? screen.name.toUtf8() + '=' : QByteArray()) + factorText(factor);
    }
    // The screens' factors are the whole scale: none of the system's or the user's on top.
    QList<Setting> settings = {
        {"QT_SCALE_FACTOR", std::nullopt},
        {"QT_FONT_DPI", QByteArray("96")},
    };
    if (allOne) {
        settings << Setting {"QT_ENABLE_HIGHDPI_SCALING", QByteArray("0")}
                 << Setting {"QT_SCREEN_SCALE_FACTORS", std::nullopt};
        return settings;
    }
    settings << Setting {"QT_ENABLE_HIGHDPI_SCALING", QByteArray("1")}
             << Setting {"QT_SCREEN_SCALE_FACTORS", factors.join(';')}
             << Setting {"QT_SCALE_FACTOR_ROUNDING_POLICY", QByteArray("PassThrough")};
    return settings;
}

void chooseScreenScale(int argc, char **argv, const QSize &designedFrame)
{
    for (const auto &[name, value] : scaleSettings(screensBeforeStart(argc, argv), designedFrame)) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
}

} // namespace platform
