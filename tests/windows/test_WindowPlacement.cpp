// Where each window opens and how large its frame is, against the figures it was designed with.
#include "ProgramUnderTest.h"
#include "TestMain.h"

#include <QScreen>

using windowtests::ProgramUnderTest;

class WindowPlacementTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void opensAtDesignedFrame_data();
    void opensAtDesignedFrame();
    void aboutBoxInTheMiddleOfTheScreen();
    void opensAgainWhereTheUserLeftIt();

private:
    std::unique_ptr<ProgramUnderTest> m_program;
};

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
    const QRect screen = m_program->mainWindow().screen()->geometry();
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

TOLVIK_TEST_CLASS(WindowPlacementTest)
#include "test_WindowPlacement.moc"
