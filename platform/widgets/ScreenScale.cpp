// The rule that gives each screen its factor, and what Qt is told of it.
//
// The windows are designed in pixels of a 96-per-inch screen, and a screen set to 150 % would
// make the main window larger than many laptops' work area. Qt scales windows by a factor per
// screen that it takes from the system (or from QT_SCALE_FACTOR and QT_SCREEN_SCALE_FACTORS),
// rounded by a policy; no policy gives "the largest step that still fits". So the program
// finds the screens first, as the system has them, chooses each one's factor, and hands the
// factors to Qt as QT_SCREEN_SCALE_FACTORS with the pass-through rounding policy, before the
// application object reads its environment.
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

std::optional<double> positiveNumber(const QByteArray &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && value > 0 ? std::optional<double>(value) : std::nullopt;
}

// Qt rounds a screen's own factor by the policy, and never below 1; the default passes it on.
double rounded(double factor, const std::optional<QByteArray> &policy)
{
    const QByteArray name = policy.value_or(QByteArray()).toLower();
    if (name == "round")
        factor = std::round(factor);
    else if (name == "ceil")
        factor = std::ceil(factor);
    else if (name == "floor")
        factor = std::floor(factor);
    else if (name == "roundpreferfloor")
        factor = factor - std::floor(factor) < 0.75 ? std::floor(factor) : std::ceil(factor);
    return std::max(factor, 1.0);
}

struct ListedFactor
{
    QString name; // empty: the screen of its place in the list
    double factor;
};

// QT_SCREEN_SCALE_FACTORS: "1.5;2" by the screens' order, or "name=1.5;other=2"; an entry
// that is no positive number is left out, and takes no place in the order.
QList<ListedFactor> listedFactors(const QByteArray &list)
{
    QList<ListedFactor> listed;
    for (const QByteArray &entry : list.split(';')) {
        const qsizetype equals = entry.lastIndexOf('=');
        const std::optional<double> factor = positiveNumber(entry.mid(equals + 1));
        if (factor)
            listed << ListedFactor {equals < 0 ? QString() : QString::fromUtf8(entry.left(equals)),
                                    *factor};
    }
    return listed;
}

} // namespace

QtScaleVariables QtScaleVariables::fromEnvironment()
{
    const auto variable = [](const char *name) -> std::optional<QByteArray> {
        if (!qEnvironmentVariableIsSet(name))
            return std::nullopt;
        return qgetenv(name);
    };
    return {variable("QT_ENABLE_HIGHDPI_SCALING"), variable("QT_SCALE_FACTOR"),
            variable("QT_SCREEN_SCALE_FACTORS"), variable("QT_SCALE_FACTOR_ROUNDING_POLICY"),
            variable("QT_FONT_DPI")};
}

QList<double> qtScales(const QList<SystemScreen> &screens, const QtScaleVariables &variables)
{
    const double global
        = positiveNumber(variables.scaleFactor.value_or(QByteArray())).value_or(1.0);
    bool ok = false;
    const int enable = variables.enableHighDpiScaling.value_or("1").trimmed().toInt(&ok);
    const bool fromDpi = !ok || enable > 0;
    const std::optional<double> fontDpi = positiveNumber(variables.fontDpi.value_or(QByteArray()));

    // A listed factor counts once one of those given to a screen differs from 1.
    QList<std::optional<double>> listed(screens.size());
    bool anyListedApart = false;
    const QList<ListedFactor> factors
        = listedFactors(variables.screenScaleFactors.value_or(QByteArray()));
    for (int i = 0; i < factors.size(); ++i) {
        for (int s = 0; s < screens.size(); ++s) {
            const bool isThisScreen
                = factors[i].name.isNull() ? s == i : factors[i].name == screens[s].name;
            if (!isThisScreen)
                continue;
            listed[s] = rounded(factors[i].factor, variables.roundingPolicy);
            anyListedApart = anyListedApart || *listed[s] != 1.0;
            break;
        }
    }
    QList<double> scales;
    for (int s = 0; s < screens.size(); ++s) {
        double factor = 1.0;
        if (anyListedApart && listed[s])
            factor = *listed[s];
        else if (fromDpi)
            factor = rounded(fontDpi.value_or(screens[s].dpi) / 96.0, variables.roundingPolicy);
        scales << global * factor;
    }
    return scales;
}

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
    const bool byName = namedByName(screens);
    for (const ScreenSpace &screen : screens) {
        const double factor = windowScaleFor(screen.workArea.size(), screen.scale, designedFrame);
        factors << (byName ? screen.name.toUtf8() + '=' : QByteArray()) + factorText(factor);
    }
    // The screens' factors are the whole scale: none of the system's or the user's on top.
    // Fonts in points are at 96 per inch of program pixels; that also makes the system's own
    // scale 1 for Qt wherever no factor is listed: a factor of 1 in the list counts for Qt only
    // once another differs from 1, and a screen plugged in later opens at 1.
    return {
        {"QT_SCALE_FACTOR", std::nullopt},
        {"QT_ENABLE_HIGHDPI_SCALING", QByteArray("1")},
        {"QT_FONT_DPI", QByteArray("96")},
        {"QT_SCREEN_SCALE_FACTORS", factors.join(';')},
        {"QT_SCALE_FACTOR_ROUNDING_POLICY", QByteArray("PassThrough")},
    };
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
