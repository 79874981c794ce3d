// Every window at the factor its screen takes, as the program chooses it before start-up: each
// screen's factor, the main window's place, and every control's place, size, font and text
// against what the same window shows at 100 %. One run at 100 % writes what it shows; the runs
// on scaled screens compare with it. Pictures of each window at each factor go into the build
// folder.
#include "ProgramUnderTest.h"
#include "TestMain.h"
#include "mainwindow/Unit1.h"
#include "platform/widgets/ScreenScale.h"
#include "platform/widgets/WindowPlacement.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QTableView>
#include <QWindow>
#include <QtMath>

#include <map>

using windowtests::ProgramUnderTest;

namespace {

// What the run is told by CTest: its case, the factor each screen must take, and where the
// layout at 100 % is written or read.
QString caseName()
{
    return qEnvironmentVariable("TOLVIK_SCALE_CASE", QStringLiteral("unnamed"));
}

QList<double> expectedFactors()
{
    QList<double> factors;
    for (const QString &factor : qEnvironmentVariable("TOLVIK_SCALE_FACTORS").split(u','))
        factors << factor.toDouble();
    return factors;
}

QString layoutFile()
{
    return qEnvironmentVariable("TOLVIK_LAYOUT_AT_100");
}

bool writesLayout()
{
    return qEnvironmentVariableIntValue("TOLVIK_LAYOUT_WRITE") == 1;
}

QString pictureFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("screenshots"));
}

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// A text as it sits in its control: the room the control gives it and the width it takes, both
// in the program's pixels (for a text that wraps: the height).
struct PlacedText
{
    QString text;
    int needs = 0;
    int room = 0;
};

// One control: where it is in its window, its font, and its text if it shows one.
struct Control
{
    QString layout;
    std::optional<PlacedText> text;
};

QString pathOf(const QWidget &widget, const QWidget &window)
{
    QStringList names;
    for (const QWidget *w = &widget; w && w != &window; w = w->parentWidget()) {
        const QString name = w->objectName();
        const int index = w->parentWidget() ? w->parentWidget()->children().indexOf(w) : 0;
        names.prepend(name.isEmpty() ? QStringLiteral("%1#%2")
                                           .arg(QLatin1String(w->metaObject()->className()))
                                           .arg(index)
                                     : name);
    }
    return names.join(u'/');
}

QString fontOf(const QFont &font)
{
    return font.pixelSize() > 0 ? QStringLiteral("%1px").arg(font.pixelSize())
                                : QStringLiteral("%1pt").arg(font.pointSizeF());
}

QString withoutMnemonic(QString text)
{
    return text.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
        .remove(u'&')
        .replace(u'\x01', u'&');
}

std::optional<PlacedText> textOf(const QWidget &widget)
{
    const QFontMetrics metrics = widget.fontMetrics();
    if (const auto *label = qobject_cast<const QLabel *>(&widget)) {
        if (label->text().isEmpty() || label->textFormat() == Qt::RichText)
            return std::nullopt;
        const QRect room = label->contentsRect();
        if (label->wordWrap())
            return PlacedText {label->text(),
                               metrics.boundingRect(room, Qt::TextWordWrap, label->text()).height(),
                               room.height()};
        return PlacedText {label->text(), metrics.horizontalAdvance(label->text()), room.width()};
    }
    if (const auto *button = qobject_cast<const QAbstractButton *>(&widget)) {
        if (button->text().isEmpty())
            return std::nullopt;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        QStyle::SubElement contents = QStyle::SE_PushButtonContents;
        if (qobject_cast<const QCheckBox *>(button))
            contents = QStyle::SE_CheckBoxContents;
        else if (qobject_cast<const QRadioButton *>(button))
            contents = QStyle::SE_RadioButtonContents;
        const int room = button->style()->subElementRect(contents, &option, button).width();
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        const QString shown = withoutMnemonic(button->text());
        return PlacedText {shown, metrics.horizontalAdvance(shown) + icon, room};
    }
    if (const auto *box = qobject_cast<const QGroupBox *>(&widget)) {
        if (box->title().isEmpty())
            return std::nullopt;
        const QString shown = withoutMnemonic(box->title());
        return PlacedText {shown, metrics.horizontalAdvance(shown), box->width()};
    }
    if (const auto *field = qobject_cast<const QLineEdit *>(&widget)) {
        if (field->text().isEmpty())
            return std::nullopt;
        return PlacedText {field->text(), metrics.horizontalAdvance(field->text()),
                           field->contentsRect().width()};
    }
    return std::nullopt;
}

// Every visible control of the window, and each column title of its grids, by a name that is
// the same in every run.
std::map<QString, Control> controlsOf(QWidget &window)
{
    std::map<QString, Control> controls;
    for (QWidget *widget : window.findChildren<QWidget *>()) {
        if (widget->window() != &window || !widget->isVisibleTo(&window))
            continue;
        const QRect at(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        controls[pathOf(*widget, window)]
            = Control {describe(at) + u' ' + fontOf(widget->font()), textOf(*widget)};
    }
    for (QTableView *grid : window.findChildren<QTableView *>()) {
        const QHeaderView *header = grid->horizontalHeader();
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int section = 0; section < header->count(); ++section) {
            const QString title = header->model()->headerData(section, Qt::Horizontal).toString();
            const int width = header->sectionSize(section);
            controls[pathOf(*grid, window) + QStringLiteral("/column %1").arg(section)]
                = Control {QStringLiteral("width %1, rows %2")
                               .arg(width)
                               .arg(grid->verticalHeader()->defaultSectionSize()),
                           PlacedText {title, header->fontMetrics().horizontalAdvance(title),
                                       width - 2 * margin}};
        }
    }
    return controls;
}

// A line of the layout file: window, control, layout, and the text's need and room.
QString lineOf(const QString &window, const QString &path, const Control &control)
{
    const PlacedText text = control.text.value_or(PlacedText {});
    return QStringList {window,
                        path,
                        control.layout,
                        QString::number(text.needs),
                        QString::number(text.room),
                        control.text ? text.text : QString()}
        .join(u'\t');
}

std::map<QString, QStringList> readLayout()
{
    std::map<QString, QStringList> lines;
    QFile file(layoutFile());
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QStringList fields = QString::fromUtf8(line).split(u'\t');
        if (fields.size() >= 5)
            lines[fields[0] + u'\t' + fields[1]] = fields;
    }
    return lines;
}

QStringList windowNamesOfTheRun()
{
    return windowtests::windowNames();
}

} // namespace

class ScaledWindowsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void eachScreenTakesItsFactor();
    void mainWindowAtItsDesignedPlace();
    void windowsShowWhatTheyShowAt100_data();
    void windowsShowWhatTheyShowAt100();
    void windowMovedToAnotherScreenTakesItsFactor();

private:
    std::unique_ptr<ProgramUnderTest> m_program;
    std::map<QString, QStringList> m_at100;
    QStringList m_written;
};

void ScaledWindowsTest::initTestCase()
{
    QVERIFY2(!layoutFile().isEmpty(), "TOLVIK_LAYOUT_AT_100 names no file");
    if (writesLayout())
        return;
    m_at100 = readLayout();
    QVERIFY2(!m_at100.empty(), qPrintable(layoutFile() + QStringLiteral(" holds no layout")));
}

void ScaledWindowsTest::init()
{
    m_program = std::make_unique<ProgramUnderTest>();
    QVERIFY(m_program->start());
}

void ScaledWindowsTest::cleanup()
{
    m_program.reset();
    QCOMPARE(testsupport::visibleTopLevelWindows(), QStringList());
}

void ScaledWindowsTest::eachScreenTakesItsFactor()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QList<double> factors;
    for (const QScreen *screen : screens)
        factors << screen->devicePixelRatio();
    QCOMPARE(factors, expectedFactors());
    // Fonts given in points keep their size in the program's pixels: the receipt settings'
    // and the system's own.
    for (const QScreen *screen : screens)
        QCOMPARE(screen->logicalDotsPerInch(), 96.0);
}

// Where the main window fits at its factor, it is exactly where and as large as designed, in
// the program's pixels, fitted into the work area as at 100 %.
void ScaledWindowsTest::mainWindowAtItsDesignedPlace()
{
    QWidget &window = m_program->mainWindow();
    const QScreen *primary = QGuiApplication::primaryScreen();
    QCOMPARE(window.screen(), primary);
    const QRect expected
        = platform::fitIntoWorkArea(mainwindow::kMainWindowFrame, primary->availableGeometry());
    QTRY_COMPARE(window.frameGeometry(), expected);
    const double factor = window.devicePixelRatio();
    QCOMPARE(factor, expectedFactors().value(0));
    // In the screen's pixels the frame is no larger than the work area; its corner may be
    // half a pixel off, as the screen's pixels are whole.
    const QSize inScreenPixels(qCeil(expected.width() * factor), qCeil(expected.height() * factor));
    const QSize workArea = primary->availableGeometry().size() * factor;
    QVERIFY2(inScreenPixels.width() <= workArea.width()
                 && inScreenPixels.height() <= workArea.height(),
             qPrintable(QStringLiteral("%1x%2 in %3x%4")
                            .arg(inScreenPixels.width())
                            .arg(inScreenPixels.height())
                            .arg(workArea.width())
                            .arg(workArea.height())));
}

void ScaledWindowsTest::windowsShowWhatTheyShowAt100_data()
{
    QTest::addColumn<QString>("window");
    for (const QString &name : windowNamesOfTheRun())
        QTest::newRow(qPrintable(name)) << name;
}

void ScaledWindowsTest::windowsShowWhatTheyShowAt100()
{
    QFETCH(QString, window);
    std::map<QString, Control> controls;
    bool pictured = false;
    QVERIFY(m_program->whileOpen(window, [&](QWidget &w) {
        controls = controlsOf(w);
        const QPixmap picture = w.grab();
        pictured = QDir().mkpath(pictureFolder())
            && picture.save(QDir(pictureFolder())
                                .filePath(caseName() + u'-' + window + QStringLiteral(".png")));
    }));
    QVERIFY(pictured);
    QVERIFY(!controls.empty());
    if (writesLayout()) {
        QFile file(layoutFile());
        QVERIFY(file.open(window == windowNamesOfTheRun().first() ? QIODevice::WriteOnly
                                                                  : QIODevice::Append));
        for (const auto &[path, control] : controls)
            file.write((lineOf(window, path, control) + u'\n').toUtf8());
        return;
    }
    QStringList differences;
    for (const auto &[path, control] : controls) {
        const auto at100 = m_at100.find(window + u'\t' + path);
        if (at100 == m_at100.end()) {
            differences << path + QStringLiteral(": not shown at 100 %");
            continue;
        }
        const QStringList &was = at100->second;
        if (control.layout != was[2])
            differences << QStringLiteral("%1: %2, at 100 % %3").arg(path, control.layout, was[2]);
        if (!control.text)
            continue;
        const int needed = was[3].toInt();
        const int room = was[4].toInt();
        // A text that fits fits still; one that was cut is cut no further.
        const int allowed = std::max(room, needed);
        if (control.text->needs > allowed || control.text->room != room)
            differences << QStringLiteral("%1 \"%2\": needs %3 of %4, at 100 % %5 of %6")
                               .arg(path, control.text->text)
                               .arg(control.text->needs)
                               .arg(control.text->room)
                               .arg(needed)
                               .arg(room);
    }
    QCOMPARE(differences, QStringList());
}

// A window the user moves to another screen is scaled by that screen's factor, and shows
// there what it shows on the first.
void ScaledWindowsTest::windowMovedToAnotherScreenTakesItsFactor()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.size() < 2)
        QSKIP("one screen in this run");
    QWidget &window = m_program->mainWindow();
    const std::map<QString, Control> before = controlsOf(window);
    QScreen *other = screens.at(1);
    window.move(other->availableGeometry().topLeft() + QPoint(20, 20));
    QTRY_COMPARE(window.windowHandle()->screen(), other);
    QCOMPARE(window.devicePixelRatio(), expectedFactors().value(1));
    window.grab();
    QStringList changed;
    for (const auto &[path, control] : controlsOf(window)) {
        const auto was = before.find(path);
        if (was == before.end() || was->second.layout != control.layout)
            changed << path + u' ' + control.layout;
    }
    QCOMPARE(changed, QStringList());
    QVERIFY(window.grab().save(
        QDir(pictureFolder()).filePath(caseName() + QStringLiteral("-Form1-second.png"))));
}

int main(int argc, char **argv)
{
    // As the program starts: the factors are chosen before the application exists.
    platform::chooseScreenScale(argc, argv, mainwindow::kMainWindowFrame.size());
    testsupport::TestApplication app(argc, argv);
    testsupport::prepareApplication(app);
    ScaledWindowsTest test;
    return testsupport::runTestClass(test, argc, argv);
}

#include "test_ScaledWindows.moc"
