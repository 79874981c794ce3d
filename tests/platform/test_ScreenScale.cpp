// The factor each screen's windows take, and what Qt is told of it.
#include "TestMain.h"
#include "platform/widgets/ScreenScale.h"

#include <QTest>

#include <cmath>

using platform::ScreenSpace;
using platform::Setting;

// QTest stores the rows' values as meta types, so the list needs this to serve as a column of
// whatQtIsTold.
Q_DECLARE_METATYPE(QList<ScreenSpace>)

namespace {

// The window's size at factor 1. The expected factors in the tables below follow from it: another
// size means working them out again.
const QSize kMainWindow(1046, 710);

// A laptop's or desktop's screen with the system's taskbar along its bottom edge, 40 pixels at
// 100 % and as much larger as the screen's scale.
QSize workAreaWithTaskbar(const QSize &screen, double scale)
{
    // At 125 % the bar takes 50 rows, so a 1366 x 768 screen leaves 718; at 150 % it takes 60 and
    // leaves 708.
    return QSize(screen.width(), screen.height() - int(std::lround(40 * scale)));
}

// Joins the settings in list order, so that a comparison checks their order as well. "(unset)"
// keeps a variable to be removed apart from one set to an empty value, and an empty list gives an
// empty text.
QString settingsText(const QList<Setting> &settings)
{
    QStringList lines;
    for (const auto &[name, value] : settings)
        lines << QString::fromLatin1(name) + u'='
                + (value ? QString::fromUtf8(*value) : QStringLiteral("(unset)"));
    return lines.join(u'\n');
}

} // namespace

class ScreenScaleTest : public QObject
{
    Q_OBJECT
private slots:
    void factorOnScreensWithATaskbar_data();
    void factorOnScreensWithATaskbar();
    void factorAtTheEdges_data();
    void factorAtTheEdges();
    void whatQtIsTold_data();
    void whatQtIsTold();
    void scaleTheUserHasSet_data();
    void scaleTheUserHasSet();
};

void ScreenScaleTest::factorOnScreensWithATaskbar_data()
{
    // The factor expected is the largest step that is no more than the scale and at which the
    // window fits the work area. For 1920 x 1080 at 150 %, 1020 rows are left: too few for the
    // 1065 of 1.5, enough for the 888 of 1.25.
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("factor");
    const QList<double> scales = {1.0, 1.25, 1.5, 1.75, 2.0, 2.5};
    // For each screen, the factor at each of those scales. The main window, 1046 x 710 at
    // 100 %, needs 888 rows for 1.25, 1065 for 1.5, 1243 for 1.75, 1420 for 2 and 1775 for 2.5.
    const QList<std::pair<QSize, QList<double>>> screens = {
        {QSize(1366, 768), {1.0, 1.0, 1.0, 1.0, 1.0, 1.0}},
        {QSize(1600, 900), {1.0, 1.0, 1.0, 1.0, 1.0, 1.0}},
        {QSize(1920, 1080), {1.0, 1.25, 1.25, 1.25, 1.25, 1.25}},
        {QSize(2560, 1440), {1.0, 1.25, 1.5, 1.75, 1.75, 1.75}},
        {QSize(3840, 2160), {1.0, 1.25, 1.5, 1.75, 2.0, 2.5}},
    };
    for (const auto &[screen, factors] : screens) {
        // Factors are matched to scales by position, so each screen's list must be as long as
        // `scales`.
        for (int i = 0; i < scales.size(); ++i) {
            const QString row = QStringLiteral("%1x%2 at %3 %")
                                    .arg(screen.width())
                                    .arg(screen.height())
                                    .arg(scales[i] * 100);
            QTest::newRow(qPrintable(row)) << screen << scales[i] << factors[i];
        }
    }
}

void ScreenScaleTest::factorOnScreensWithATaskbar()
{
    QFETCH(QSize, screen);
    QFETCH(double, scale);
    QFETCH(double, factor);
    const QSize workArea = workAreaWithTaskbar(screen, scale);
    QCOMPARE(platform::windowScaleFor(workArea, scale, kMainWindow), factor);
    // Whatever the factor, the main window fits at it, unless it fits at no factor at all.
    const bool fitsAtAll
        = kMainWindow.width() <= workArea.width() && kMainWindow.height() <= workArea.height();
    // A 1366 x 768 screen at 150 % leaves 708 rows for a window of 710. The factor is still 1
    // there, so the fit can't be demanded.
    if (fitsAtAll) {
        // Part of a pixel needs a whole one, hence the rounding up. This also checks the table
        // itself, as `factor` is the expected value.
        QVERIFY(std::ceil(kMainWindow.width() * factor) <= workArea.width());
        QVERIFY(std::ceil(kMainWindow.height() * factor) <= workArea.height());
    }
}

void ScreenScaleTest::factorAtTheEdges_data()
{
    // The work area is given directly here, without a taskbar taken off, so that a row can lie a
    // single pixel to either side of a limit.
    QTest::addColumn<QSize>("workArea");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("factor");
    QTest::newRow("frame exactly the work area") << QSize(1046, 710) << 1.0 << 1.0;
    // 1046 x 710 at 1.25 is 1307.5 x 887.5: whole pixels 1308 x 888.
    QTest::newRow("1.25 exactly fits") << QSize(1308, 888) << 1.25 << 1.25;
    // One column short of 1308, with enough rows: width alone must be able to rule a step out.
    QTest::newRow("1.25 a pixel too wide") << QSize(1307, 888) << 1.25 << 1.0;
    QTest::newRow("1.25 a pixel too high") << QSize(1308, 887) << 1.25 << 1.0;
    // The work area that a 1366 x 768 screen has left at 150 %. It is two rows short even at 1,
    // and 1 is still the answer, as the smallest step.
    QTest::newRow("nothing fits, not even 1") << QSize(1366, 708) << 1.5 << 1.0;
    // A scale between the steps takes the step below it.
    QTest::newRow("scale 1.2") << QSize(3840, 2120) << 1.2 << 1.0;
    // There is room for 2.5 here, so it is the scale that limits the factor, and 2.25 is a step of
    // its own.
    QTest::newRow("scale 2.4") << QSize(3840, 2120) << 2.4 << 2.25;
    // A scale a hair below a step counts as that step. Strict rounding down would give 1.25.
    QTest::newRow("scale 1.4999999 read from the system") << QSize(3840, 2120) << 1.4999999 << 1.5;
    // Even four times the window, 4184 x 2840, would fit, so only the upper limit of the steps
    // holds the factor at 2.5.
    QTest::newRow("scale above the last step") << QSize(7680, 4320) << 4.0 << 2.5;
    QTest::newRow("scale below 1") << QSize(1920, 1080) << 0.75 << 1.0;
    // A default QSize is invalid, -1 by -1, and must lead to 1 like an area that is too small.
    QTest::newRow("no work area") << QSize() << 2.0 << 1.0;
}

void ScreenScaleTest::factorAtTheEdges()
{
    QFETCH(QSize, workArea);
    QFETCH(double, scale);
    QFETCH(double, factor);
    QCOMPARE(platform::windowScaleFor(workArea, scale, kMainWindow), factor);
}

void ScreenScaleTest::whatQtIsTold_data()
{
    QTest::addColumn<QList<ScreenSpace>>("screens");
    QTest::addColumn<QString>("settings");
    // Work areas with the taskbar already taken off: 768 - 50 rows at 125 %, 1080 - 60 and 1440 -
    // 60 at 150 %. `wide` lies to the right of `fullHd`, and its position must not affect its
    // factor.
    const QRect laptop(0, 0, 1366, 718);
    const QRect fullHd(0, 0, 1920, 1020);
    const QRect wide(1920, 0, 2560, 1380);
    // The settings in the order they are expected, with %1 for the list of screens. The global
    // factor is unset because Qt would multiply it into each screen's own, and PassThrough keeps
    // Qt from rounding a factor such as 1.25.
    const QString scaled = QStringLiteral("QT_SCALE_FACTOR=(unset)\n"
                                          "QT_ENABLE_HIGHDPI_SCALING=1\n"
                                          "QT_FONT_DPI=96\n"
                                          "QT_SCREEN_SCALE_FACTORS=%1\n"
                                          "QT_SCALE_FACTOR_ROUNDING_POLICY=PassThrough");
    // Without screens the list of settings is empty: not even the unsetting of QT_SCALE_FACTOR is
    // asked for.
    QTest::newRow("no screens known") << QList<ScreenSpace>() << QString();
    QTest::newRow("one screen at 150 %, 1.25 fits")
        << QList<ScreenSpace> {{"eDP-1", fullHd, 1.5}} << scaled.arg("eDP-1=1.25");
    // A factor of 1 is listed too, and fonts at 96 per inch keep Qt from the screen's own
    // scale.
    QTest::newRow("laptop at 125 %, nothing larger fits")
        << QList<ScreenSpace> {{"eDP-1", laptop, 1.25}} << scaled.arg("eDP-1=1");
    QTest::newRow("plain screen at 100 %")
        << QList<ScreenSpace> {{"HDMI-1", fullHd, 1.0}} << scaled.arg("HDMI-1=1");
    QTest::newRow("two screens, each its own factor")
        << QList<ScreenSpace> {{"eDP-1", laptop, 1.25}, {"HDMI-1", wide, 1.5}}
        << scaled.arg("eDP-1=1;HDMI-1=1.5");
    // Without names the list holds bare factors, which Qt hands out by position. 1.75 fits on the
    // second screen, as 1243 rows are within its 1380.
    QTest::newRow("screens known by their order")
        << QList<ScreenSpace> {{"", fullHd, 1.5}, {"", wide, 1.75}} << scaled.arg("1.25;1.75");
    // A name that stands for two screens can't tell them apart, so the names are left out for
    // both.
    QTest::newRow("two screens of one name go by their order")
        << QList<ScreenSpace> {{"VGA", fullHd, 2.0}, {"VGA", laptop, 1.0}} << scaled.arg("1.25;1");
    // Written out, this name would break into two entries at the semicolon, so only the factor is
    // given.
    QTest::newRow("a name with the list's separator")
        << QList<ScreenSpace> {{"a;b", fullHd, 2.0}} << scaled.arg("1.25");
}

void ScreenScaleTest::whatQtIsTold()
{
    QFETCH(QList<ScreenSpace>, screens);
    QFETCH(QString, settings);
    // Compared as text so that a failure shows the settings in readable form.
    QCOMPARE(settingsText(platform::scaleSettings(screens, kMainWindow)), settings);
}

// Two screens of an X desktop, "eDP-1" and "HDMI-1", at the X server's DPI, and the variables
// of the user's environment, one "NAME=value" a line.
void ScreenScaleTest::scaleTheUserHasSet_data()
{
    // The expected scales stand in the order of the screens, "eDP-1" first. A DPI counts as its
    // ratio to 96, so 144 gives 1.5 and 120 gives 1.25.
    QTest::addColumn<double>("dpi");
    QTest::addColumn<QString>("variables");
    QTest::addColumn<QList<double>>("scales");
    QTest::newRow("nothing set") << 96.0 << "" << QList<double> {1, 1};
    QTest::newRow("Xft.dpi 144") << 144.0 << "" << QList<double> {1.5, 1.5};
    QTest::newRow("QT_FONT_DPI over the server's")
        << 96.0 << "QT_FONT_DPI=120" << QList<double> {1.25, 1.25};
    QTest::newRow("global factor") << 96.0 << "QT_SCALE_FACTOR=1.5" << QList<double> {1.5, 1.5};
    QTest::newRow("global factor times the DPI's")
        << 120.0 << "QT_SCALE_FACTOR=1.5" << QList<double> {1.875, 1.875};
    // Listed factors replace the 1.5 that the DPI would give instead of multiplying it. The
    // entries are in the opposite order to the screens, so they can only be matched by name.
    QTest::newRow("screens by name, over the DPI")
        << 144.0 << "QT_SCREEN_SCALE_FACTORS=HDMI-1=1.75;eDP-1=1" << QList<double> {1, 1.75};
    QTest::newRow("a name no screen has")
        << 120.0 << "QT_SCREEN_SCALE_FACTORS=VGA-1=2" << QList<double> {1.25, 1.25};
    // Qt lets listed factors count only once one of them differs from 1.
    QTest::newRow("every listed factor 1")
        << 144.0 << "QT_SCREEN_SCALE_FACTORS=1;1" << QList<double> {1.5, 1.5};
    // The unreadable "x" is dropped before positions are counted, so 2 goes to the second screen.
    QTest::newRow("by order, a bad entry takes no place")
        << 96.0 << "QT_SCREEN_SCALE_FACTORS=1.25;x;2" << QList<double> {1.25, 2};
    QTest::newRow("scaling off") << 144.0 << "QT_ENABLE_HIGHDPI_SCALING=0" << QList<double> {1, 1};
    // Switching scaling off drops the DPI's 1.5 but not the listed factors. The second screen,
    // which has no entry, is therefore at 1.
    QTest::newRow("scaling off, screens listed")
        << 144.0 << "QT_ENABLE_HIGHDPI_SCALING=0\nQT_SCREEN_SCALE_FACTORS=1.5"
        << QList<double> {1.5, 1};
    QTest::newRow("rounded") << 144.0 << "QT_SCALE_FACTOR_ROUNDING_POLICY=Round"
                             << QList<double> {2, 2};
    // The policy's name is matched whatever its case, and it applies to listed factors too: 1.75
    // becomes 1 and 2.5 becomes 2.
    QTest::newRow("rounded down, listed too")
        << 96.0 << "QT_SCALE_FACTOR_ROUNDING_POLICY=floor\nQT_SCREEN_SCALE_FACTORS=1.75;2.5"
        << QList<double> {1, 2};
    // Only a half goes down under this policy: 1.5 becomes 1, while 1.75 still becomes 2.
    QTest::newRow("rounded preferring down")
        << 96.0
        << "QT_SCALE_FACTOR_ROUNDING_POLICY=RoundPreferFloor\nQT_SCREEN_SCALE_FACTORS=1.5;1.75"
        << QList<double> {1, 2};
    // 72 / 96 would be 0.75. The lower limit applies to this ratio, not to a global factor, as the
    // next row shows.
    QTest::newRow("never below 1") << 72.0 << "" << QList<double> {1, 1};
    QTest::newRow("global factor below 1")
        << 96.0 << "QT_SCALE_FACTOR=0.8" << QList<double> {0.8, 0.8};
}

void ScreenScaleTest::scaleTheUserHasSet()
{
    QFETCH(double, dpi);
    QFETCH(QString, variables);
    QFETCH(QList<double>, scales);
    platform::QtScaleVariables set;
    // An empty text yields no lines, so each variable stays unset, which is not the same as set to
    // nothing.
    for (const QString &line : variables.split(u'\n', Qt::SkipEmptyParts)) {
        const QString name = line.section(u'=', 0, 0);
        // Everything after the first equals sign, because a value may hold more of them, as in
        // "HDMI-1=1.75;eDP-1=1".
        const QByteArray value = line.section(u'=', 1).toUtf8();
        if (name == QLatin1String("QT_ENABLE_HIGHDPI_SCALING"))
            set.enableHighDpiScaling = value;
        else if (name == QLatin1String("QT_SCALE_FACTOR"))
            set.scaleFactor = value;
        else if (name == QLatin1String("QT_SCREEN_SCALE_FACTORS"))
            set.screenScaleFactors = value;
        else if (name == QLatin1String("QT_SCALE_FACTOR_ROUNDING_POLICY"))
            set.roundingPolicy = value;
        else if (name == QLatin1String("QT_FONT_DPI"))
            set.fontDpi = value;
        else
            QFAIL(qPrintable(name));
    }
    const QList<platform::SystemScreen> screens = {{"eDP-1", dpi}, {"HDMI-1", dpi}};
    QCOMPARE(platform::qtScales(screens, set), scales);
}

TOLVIK_TEST_CLASS(ScreenScaleTest)
#include "test_ScreenScale.moc"
