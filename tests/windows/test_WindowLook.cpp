// What the user sees in each window over a register of long texts: a picture of every window
// written into the build folder, and the checks that the eye would make on it.
#include "LongTexts.h"
#include "ProgramUnderTest.h"
#include "TestMain.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyleOptionGroupBox>

using windowtests::ProgramUnderTest;

namespace {

// Beside the test program in the build folder; where a user who may not write there runs the
// tests, in the temporary folder.
QString pictureFolder()
{
    static const QString folder = [] {
        const QString beside = QCoreApplication::applicationDirPath();
        const QString name = QStringLiteral("screenshots");
        const QString chosen = QFileInfo(beside).isWritable()
            ? QDir(beside).filePath(name)
            : QDir::temp().filePath(QStringLiteral("tolvik-") + name);
        qInfo("pictures of the windows in %s", qPrintable(chosen));
        return chosen;
    }();
    return folder;
}

// Writes the picture of what the widget shows; false when it came out empty or was not written.
bool savePicture(QWidget &widget, const QString &name)
{
    const QPixmap picture = widget.grab();
    return picture.size() == widget.size() && QDir().mkpath(pictureFolder())
        && picture.save(QDir(pictureFolder()).filePath(name + QStringLiteral(".png")));
}

QString describe(const QWidget &widget)
{
    return widget.objectName().isEmpty() ? QString::fromLatin1(widget.metaObject()->className())
                                         : widget.objectName();
}

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Where a group box's style draws the title and where it puts the inside of the frame.
struct GroupBoxParts
{
    QRect inside;
    QRect title;
};

GroupBoxParts partsOf(const QGroupBox &box)
{
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = Qt::Alignment(box.alignment());
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxContents;
    if (!box.title().isEmpty())
        option.subControls |= QStyle::SC_GroupBoxLabel;
    const QStyle *style = box.style();
    return {style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, &box),
            style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box)};
}

// Every control of every group box of the window that does not lie inside the frame or that
// overlaps the title.
QStringList controlsOutsideTheirBox(const QWidget &window)
{
    QStringList outside;
    for (const QGroupBox *box : window.findChildren<QGroupBox *>()) {
        if (box->window() != &window)
            continue;
        const GroupBoxParts parts = partsOf(*box);
        for (const QWidget *control : box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (control->isWindow())
                continue;
            const QRect at = control->geometry();
            if (!parts.inside.contains(at) || at.intersects(parts.title))
                outside << QStringLiteral("%1 at %2 in %3 (inside %4, title %5)")
                               .arg(describe(*control), describe(at), describe(*box),
                                    describe(parts.inside), describe(parts.title));
        }
    }
    return outside;
}

// Where the field draws the start of its text, as it was last painted.
int beginningDrawnAt(QLineEdit &field)
{
    const int cursor = field.cursorPosition();
    // Moving the cursor leaves the text where the last painting put it.
    field.setCursorPosition(0);
    const int at = field.inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
    field.setCursorPosition(cursor);
    return at;
}

// Where the field draws the start of a text that is not scrolled at all.
int unscrolledBeginning(QLineEdit &field)
{
    const QSignalBlocker quiet(field);
    const QString text = field.text();
    const int cursor = field.cursorPosition();
    field.setText(text.left(1));
    field.grab();
    const int at = beginningDrawnAt(field);
    field.setText(text);
    field.setCursorPosition(cursor);
    return at;
}

struct FilledFields
{
    QStringList notShowingTheirBeginning;
    int longerThanTheirField = 0;
};

// The window has just been painted.
FilledFields filledFields(const QWidget &window)
{
    FilledFields seen;
    for (QLineEdit *field : window.findChildren<QLineEdit *>()) {
        if (field->window() != &window || field->text().isEmpty() || !field->isVisible())
            continue;
        if (field->fontMetrics().horizontalAdvance(field->text()) > field->width())
            ++seen.longerThanTheirField;
        const int drawnAt = beginningDrawnAt(*field);
        const int unscrolled = unscrolledBeginning(*field);
        if (drawnAt != unscrolled)
            seen.notShowingTheirBeginning << QStringLiteral("%1 \"%2\" starts at %3 instead of %4")
                                                 .arg(describe(*field), field->text())
                                                 .arg(drawnAt)
                                                 .arg(unscrolled);
    }
    return seen;
}

QImage sectionPicture(QHeaderView &header, int section, int width)
{
    header.resizeSection(section, width);
    const QRect area(header.sectionViewportPosition(section), 0, width, header.height());
    return header.viewport()->grab(area).toImage();
}

} // namespace

class WindowLookTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pictureOfEachWindow_data();
    void pictureOfEachWindow();
    void pictureOfTheActionsMenu();
    void groupBoxesHoldTheirControls_data();
    void groupBoxesHoldTheirControls();
    void filledFieldsShowTheirBeginning_data();
    void filledFieldsShowTheirBeginning();
    void headerTextsShowTheirBeginning();
    void okAndCancelPicturesAlike();

private:
    std::unique_ptr<ProgramUnderTest> m_program;
};

void WindowLookTest::init()
{
    m_program = std::make_unique<ProgramUnderTest>();
    QVERIFY(m_program->start());
}

void WindowLookTest::cleanup()
{
    m_program.reset();
    QCOMPARE(testsupport::visibleTopLevelWindows(), QStringList());
}

void WindowLookTest::pictureOfEachWindow_data()
{
    QTest::addColumn<QString>("window");
    for (const QString &name : windowtests::windowNames())
        QTest::newRow(qPrintable(name)) << name;
}

void WindowLookTest::pictureOfEachWindow()
{
    QFETCH(QString, window);
    bool saved = false;
    QVERIFY(m_program->whileOpen(window, [&](QWidget &w) { saved = savePicture(w, window); }));
    QVERIFY2(saved, qPrintable(pictureFolder()));
}

void WindowLookTest::pictureOfTheActionsMenu()
{
    auto *menu = m_program->mainWindow().findChild<QMenu *>("N1");
    QVERIFY(menu);
    menu->popup(m_program->mainWindow().mapToGlobal(QPoint(0, 0)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    const bool saved = savePicture(*menu, QStringLiteral("Form1-N1"));
    QStringList separatorTexts;
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator() && !action->text().isEmpty())
            separatorTexts << action->text();
    }
    menu->close();
    QVERIFY(saved);
    // A separator with a text draws the text beside its line.
    QCOMPARE(separatorTexts, QStringList());
}

void WindowLookTest::groupBoxesHoldTheirControls_data()
{
    pictureOfEachWindow_data();
}

void WindowLookTest::groupBoxesHoldTheirControls()
{
    QFETCH(QString, window);
    QStringList outside;
    QVERIFY(
        m_program->whileOpen(window, [&](QWidget &w) { outside = controlsOutsideTheirBox(w); }));
    QCOMPARE(outside, QStringList());
}

void WindowLookTest::filledFieldsShowTheirBeginning_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("overflowing");
    QTest::newRow("edit ticket") << "Form3" << true;
    QTest::newRow("receipt settings") << "Form7" << true;
    QTest::newRow("period report") << "Form4" << false;
}

void WindowLookTest::filledFieldsShowTheirBeginning()
{
    QFETCH(QString, window);
    QFETCH(bool, overflowing);
    FilledFields seen;
    QVERIFY(m_program->whileOpen(window, [&](QWidget &w) { seen = filledFields(w); }));
    // The long texts of the register must overflow the fields, or the check shows nothing.
    QCOMPARE(seen.longerThanTheirField > 0, overflowing);
    QCOMPARE(seen.notShowingTheirBeginning, QStringList());
}

// The cells show the beginning of a text too long for them and cut it at the right; so do the
// header cells. The left part of a narrow header cell then looks as in a wide one.
void WindowLookTest::headerTextsShowTheirBeginning()
{
    QHeaderView *header
        = m_program->mainWindow().findChild<QTableView *>("StringGrid1")->horizontalHeader();
    QStringList cut;
    for (int section = 0; section < header->count(); ++section) {
        const int width = header->sectionSize(section);
        const QImage narrow = sectionPicture(*header, section, width);
        const QImage wide = sectionPicture(*header, section, 400);
        header->resizeSection(section, width);
        // The rightmost pixels of the narrow cell are its border.
        const QRect beginning(0, 0, width - 4, narrow.height());
        if (narrow.copy(beginning) != wide.copy(beginning))
            cut << header->model()->headerData(section, Qt::Horizontal).toString();
    }
    QCOMPARE(cut, QStringList());
}

void WindowLookTest::okAndCancelPicturesAlike()
{
    QList<QSize> sizes;
    QStringList buttons;
    for (const QString window : {"Form2", "Form3", "Form5", "Form7"}) {
        QVERIFY2(m_program->whileOpen(
                     window,
                     [&](QWidget &w) {
                         for (const char *name : {"BitBtn1", "BitBtn2"}) {
                             const auto *button = w.findChild<QPushButton *>(name);
                             buttons << window + u'.' + QLatin1String(name);
                             sizes << (button->icon().isNull() ? QSize() : button->iconSize());
                         }
                     }),
                 qPrintable(window));
    }
    for (int i = 1; i < sizes.size(); ++i)
        QVERIFY2(sizes[i] == sizes[0],
                 qPrintable(QStringLiteral("%1 %2x%3, %4 %5x%6")
                                .arg(buttons[0])
                                .arg(sizes[0].width())
                                .arg(sizes[0].height())
                                .arg(buttons[i])
                                .arg(sizes[i].width())
                                .arg(sizes[i].height())));
    QVERIFY(!sizes[0].isEmpty());
}

TOLVIK_TEST_CLASS(WindowLookTest)
#include "test_WindowLook.moc"
