// Where each window opens and how large its frame is: the fit of a designed frame into a
// screen's work area, the wait for the window manager's frame, and each window of the program
// on the tests' 1920 x 1080 screen against the figures it was designed with.
#include "ProgramUnderTest.h"
#include "TestMain.h"
#include "platform/widgets/WindowPlacement.h"

#include <QScreen>

#include <optional>

Q_DECLARE_METATYPE(std::optional<QSize>)

using windowtests::ProgramUnderTest;

class WindowPlacementTest : public QObject
{
    Q_OBJECT

private slots:
    void fitIntoWorkArea_data();
    void fitIntoWorkArea();
    void centredInWorkArea_data();
    void centredInWorkArea();
    void clientSizeOnceFramed_data();
    void clientSizeOnceFramed();

    void cleanup();
    void opensAtDesignedFrame_data();
    void opensAtDesignedFrame();
    void aboutBoxInTheMiddleOfTheScreen();
    void opensAgainWhereTheUserLeftIt();
    void fittedAgainWhenLeftOutsideTheWorkArea();

private:
    std::unique_ptr<ProgramUnderTest> m_program;
};

namespace {

const QRect kMainWindow(189, 109, 1046, 710);
const QRect kNewTicket(379, 172, 605, 305);

} // namespace

void WindowPlacementTest::fitIntoWorkArea_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("workArea");
    QTest::addColumn<QPoint>("opensAt");

    // The designed places are on a 1920 x 1080 or a 1280 x 1024 screen.
    QTest::newRow("1920 x 1080") << kMainWindow << QRect(0, 0, 1920, 1040) << QPoint(189, 109);
    QTest::newRow("1280 x 1024") << kMainWindow << QRect(0, 0, 1280, 1024) << QPoint(189, 109);
    // A laptop's taskbar: only the bottom edge would be covered, so only the top moves.
    QTest::newRow("1366 x 768, a 40-pixel panel at the bottom")
        << kMainWindow << QRect(0, 0, 1366, 728) << QPoint(189, 18);
    QTest::newRow("1280 x 800") << kMainWindow << QRect(0, 0, 1280, 800) << QPoint(189, 90);
    // Wider than the screen: its left edge on the screen's, so the menu and the grid's first
    // columns stay in view.
    QTest::newRow("1024 x 768") << kMainWindow << QRect(0, 0, 1024, 768) << QPoint(0, 58);
    QTest::newRow("1366 x 768, a 40-pixel panel at the top")
        << kMainWindow << QRect(0, 40, 1366, 728) << QPoint(189, 58);
    // Taller than the work area: the title bar stays reachable, under the top panel.
    QTest::newRow("1024 x 600, a 24-pixel panel at the top")
        << kMainWindow << QRect(0, 24, 1024, 576) << QPoint(0, 24);
    QTest::newRow("a dialog past the right edge of 800 x 600")
        << kNewTicket << QRect(0, 0, 800, 560) << QPoint(195, 172);
    // The primary screen's work area, not the whole desktop, is what the window must fit.
    QTest::newRow("1024 x 768 with a second screen to the right")
        << kMainWindow << QRect(0, 0, 1024, 728) << QPoint(0, 18);
    QTest::newRow("1366 x 768 to the right of a 1920 x 1080 screen")
        << kMainWindow << QRect(1920, 0, 1366, 728) << QPoint(1920, 18);
    QTest::newRow("left of the work area")
        << QRect(-50, 300, 605, 305) << QRect(0, 0, 1920, 1040) << QPoint(0, 300);
    QTest::newRow("exactly as large as the work area")
        << QRect(10, 10, 1024, 728) << QRect(0, 0, 1024, 728) << QPoint(0, 0);
    QTest::newRow("no screen") << kMainWindow << QRect() << QPoint(189, 109);
}

void WindowPlacementTest::fitIntoWorkArea()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, workArea);
    QFETCH(QPoint, opensAt);
    QCOMPARE(platform::fitIntoWorkArea(frame, workArea), QRect(opensAt, frame.size()));
}

void WindowPlacementTest::centredInWorkArea_data()
{
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QRect>("workArea");
    QTest::addColumn<QRect>("frame");

    QTest::newRow("1366 x 768, a panel at the bottom")
        << QSize(306, 240) << QRect(0, 0, 1366, 728) << QRect(530, 244, 306, 240);
    QTest::newRow("a panel at the top")
        << QSize(306, 240) << QRect(0, 40, 1366, 728) << QRect(530, 284, 306, 240);
    QTest::newRow("a second screen's work area")
        << QSize(306, 240) << QRect(1920, 0, 1280, 1024) << QRect(2407, 392, 306, 240);
    QTest::newRow("larger than the work area")
        << QSize(306, 240) << QRect(0, 24, 300, 200) << QRect(0, 24, 306, 240);
}

void WindowPlacementTest::centredInWorkArea()
{
    QFETCH(QSize, outer);
    QFETCH(QRect, workArea);
    QFETCH(QRect, frame);
    QCOMPARE(platform::centredInWorkArea(outer, workArea), frame);
}

void WindowPlacementTest::clientSizeOnceFramed_data()
{
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<std::optional<QSize>>("client");

    QTest::newRow("not framed yet") << QMargins() << std::optional<QSize>();
    QTest::newRow("borders and a title bar")
        << QMargins(4, 23, 4, 4) << std::optional<QSize>(QSize(1038, 683));
    QTest::newRow("a title bar alone")
        << QMargins(0, 24, 0, 0) << std::optional<QSize>(QSize(1046, 686));
    // What a window can read while the window manager is still reparenting it.
    QTest::newRow("a frame as large as the window")
        << QMargins(523, 20, 523, 5) << std::optional<QSize>();
    QTest::newRow("a negative frame") << QMargins(-1045, 20, 0, 5) << std::optional<QSize>();
}

void WindowPlacementTest::clientSizeOnceFramed()
{
    QFETCH(QMargins, frame);
    QFETCH(std::optional<QSize>, client);
    QCOMPARE(platform::clientSizeOnceFramed(frame, kMainWindow.size()), client);
}

void WindowPlacementTest::cleanup()
{
    m_program.reset();
    QCOMPARE(testsupport::visibleTopLevelWindows(), QStringList());
}

void WindowPlacementTest::opensAtDesignedFrame_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QRect>("frame");

    QTest::newRow("main window") << "Form1" << QRect(189, 109, 1046, 710);
    QTest::newRow("new ticket") << "Form2" << QRect(379, 172, 605, 305);
    QTest::newRow("edit ticket") << "Form3" << QRect(231, 132, 624, 228);
    QTest::newRow("period report") << "Form4" << QRect(252, 117, 672, 266);
    QTest::newRow("print prompt") << "Form5" << QRect(345, 182, 550, 201);
    QTest::newRow("receipt settings") << "Form7" << QRect(192, 113, 454, 238);
}

void WindowPlacementTest::opensAtDesignedFrame()
{
    QFETCH(QString, window);
    QFETCH(QRect, frame);
    m_program = std::make_unique<ProgramUnderTest>();
    QVERIFY(m_program->start());

    QRect opened;
    QVERIFY(m_program->whileOpen(window, [&](QWidget &w) { opened = w.frameGeometry(); }));
    QCOMPARE(opened, frame);
}

void WindowPlacementTest::aboutBoxInTheMiddleOfTheScreen()
{
    m_program = std::make_unique<ProgramUnderTest>();
    QVERIFY(m_program->start());
    // The main window lies off the middle of the screen, so the middle of the screen and the
    // middle of the main window differ.
    const QRect screen = m_program->mainWindow().screen()->availableGeometry();
    QVERIFY(m_program->mainWindow().frameGeometry().center() != screen.center());

    QRect frame;
    QSize client;
    QVERIFY(m_program->whileOpen("AboutBox", [&](QWidget &w) {
        frame = w.frameGeometry();
        client = w.size();
    }));
    QCOMPARE(client, QSize(298, 213));
    QVERIFY2(qAbs(frame.center().x() - screen.center().x()) <= 1
                 && qAbs(frame.center().y() - screen.center().y()) <= 1,
             qPrintable(QStringLiteral("frame centred at %1,%2 on a screen centred at %3,%4")
                            .arg(frame.center().x())
                            .arg(frame.center().y())
                            .arg(screen.center().x())
                            .arg(screen.center().y())));
}

void WindowPlacementTest::opensAgainWhereTheUserLeftIt()
{
    m_program = std::make_unique<ProgramUnderTest>();
    QVERIFY(m_program->start());
    QRect moved;
    QVERIFY(m_program->whileOpen("Form3", [&](QWidget &w) {
        w.move(300, 250);
        w.resize(w.size() + QSize(80, 20));
        moved = w.frameGeometry();
    }));
    QCOMPARE(moved.topLeft(), QPoint(300, 250));

    QRect reopened;
    QVERIFY(m_program->whileOpen("Form3", [&](QWidget &w) { reopened = w.frameGeometry(); }));
    QCOMPARE(reopened, moved);
}

void WindowPlacementTest::fittedAgainWhenLeftOutsideTheWorkArea()
{
    m_program = std::make_unique<ProgramUnderTest>();
    QVERIFY(m_program->start());
    const QRect workArea = m_program->mainWindow().screen()->availableGeometry();
    QSize size;
    QVERIFY(m_program->whileOpen("Form3", [&](QWidget &w) {
        w.move(workArea.right() - 100, workArea.bottom() - 50);
        size = w.frameGeometry().size();
    }));

    QRect reopened;
    QVERIFY(m_program->whileOpen("Form3", [&](QWidget &w) { reopened = w.frameGeometry(); }));
    QCOMPARE(
        reopened,
        QRect(workArea.bottomRight() - QPoint(size.width(), size.height()) + QPoint(1, 1), size));
}

TOLVIK_TEST_CLASS(WindowPlacementTest)
#include "test_WindowPlacement.moc"
