// Esc in the dialogs: none has a cancel button, so Esc leaves each open; the title bar still
// closes it.
#include "ProgramUnderTest.h"
#include "TestMain.h"

#include <QApplication>

using windowtests::ProgramUnderTest;

class EscapeKeyTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void escapeLeavesTheDialogOpen_data();
    void escapeLeavesTheDialogOpen();

private:
    std::unique_ptr<ProgramUnderTest> m_program;
};

void EscapeKeyTest::cleanup()
{
    m_program.reset();
    QCOMPARE(testsupport::visibleTopLevelWindows(), QStringList());
}

void EscapeKeyTest::escapeLeavesTheDialogOpen_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("stillOpen");

    QTest::newRow("new ticket") << "Form2" << QStringList {"Form2"};
    QTest::newRow("edit ticket") << "Form3" << QStringList {"Form3"};
    QTest::newRow("period report") << "Form4" << QStringList {"Form4"};
    // Esc at the prompt once closed it and the new-ticket dialog behind it.
    QTest::newRow("print prompt") << "Form5" << QStringList {"Form2", "Form5"};
    QTest::newRow("receipt settings") << "Form7" << QStringList {"Form7"};
}

void EscapeKeyTest::escapeLeavesTheDialogOpen()
{
    QFETCH(QString, window);
    QFETCH(QStringList, stillOpen);
    m_program = std::make_unique<ProgramUnderTest>();
    QVERIFY(m_program->start());

    // The dialogs open over the main window, which stays open anyway.
    QStringList open;
    QVERIFY(m_program->whileOpen(window, [&](QWidget &w) {
        QWidget *focused = w.focusWidget();
        QTest::keyClick(focused ? focused : &w, Qt::Key_Escape);
        for (QWidget *shown : QApplication::topLevelWidgets()) {
            if (shown->isVisible() && shown != &m_program->mainWindow())
                open << shown->objectName();
        }
    }));
    open.sort();
    QCOMPARE(open, stillOpen);
}

TOLVIK_TEST_CLASS(EscapeKeyTest)
#include "test_EscapeKey.moc"
