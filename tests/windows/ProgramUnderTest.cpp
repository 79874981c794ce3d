// Opening the windows for the window tests.
#include "ProgramUnderTest.h"

#include "LongTexts.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

namespace windowtests {

const QStringList &windowNames()
{
    // Being static, the list outlives the call, so the returned reference stays valid. A name
    // added here needs its own branch in whileOpen, which otherwise returns false for it.
    static const QStringList names
        = {"Form1", "Form2", "Form3", "Form4", "Form5", "AboutBox", "Form7"};
    return names;
}

bool ProgramUnderTest::start()
{
    return m_program.start(longTextTickets(), longTextVariables());
}

// The handler keeps its own copy of look but only a reference to looked, which is a local of
// whileOpen, so it must not run after whileOpen has returned.
testsupport::ModalAnswerer::Handler
ProgramUnderTest::looking(const std::function<void(QWidget &)> &look, bool &looked)
{
    return [look, &looked](QWidget *window) {
        window->grab(); // paints it once, as the screen would
        look(*window);
        looked = true;
        // Queued, so the close runs from the event loop once this handler has returned, not in the
        // middle of it.
        QMetaObject::invokeMethod(window, "close", Qt::QueuedConnection);
    };
}

void ProgramUnderTest::openNewTicketDialog()
{
    QTest::keyClick(m_program.form, Qt::Key_N, Qt::ControlModifier);
}

// Each dialog branch hands over its handler before sending the command, so that the handler is
// already waiting when the dialog appears. The main window needs none: it is painted and looked at
// directly, and stays open.
bool ProgramUnderTest::whileOpen(const QString &windowName,
                                 const std::function<void(QWidget &)> &look)
{
    mainwindow::TForm1 *form = m_program.form;
    bool looked = false;
    if (windowName == QLatin1String("Form1")) {
        form->grab();
        look(*form);
        return true;
    }
    // The keys go to the main window once it is active again after the last dialog.
    QApplication::setActiveWindow(form);
    if (!QTest::qWaitForWindowActive(form))
        return false;
    testsupport::ModalAnswerer &answerer = m_program.answerer;
    if (windowName == QLatin1String("Form2")) {
        answerer.handleWith(looking(look, looked));
        openNewTicketDialog();
    } else if (windowName == QLatin1String("Form3")) {
        answerer.handleWith(looking(look, looked));
        // visualRect gives viewport coordinates, so the double click goes to the viewport and not
        // to the grid itself. It hits the first row, second column.
        const QRect cell = m_program.grid->visualRect(m_program.grid->model()->index(0, 1));
        QTest::mouseDClick(m_program.grid->viewport(), Qt::LeftButton, {}, cell.center());
    } else if (windowName == QLatin1String("Form4")) {
        answerer.handleWith(looking(look, looked));
        QTest::keyClick(form, Qt::Key_F1);
    } else if (windowName == QLatin1String("Form5")) {
        // The prompt follows a new ticket that passed the checks of the new-ticket dialog.
        answerer.handleWith([](QWidget *dialog) {
            // These four fields are filled so that the new ticket gets through to the prompt.
            for (const char *name : {"Edit1", "Edit2", "Edit4", "Edit5"})
                dialog->findChild<QLineEdit *>(name)->setText(QStringLiteral("1"));
            testsupport::ModalAnswerer::clickLater(dialog->findChild<QPushButton *>("BitBtn1"));
        });
        // The order matters: the handler above takes the new-ticket dialog, this one the prompt
        // that follows it.
        answerer.handleWith(looking(look, looked));
        openNewTicketDialog();
    } else if (windowName == QLatin1String("AboutBox")) {
        answerer.handleWith(looking(look, looked));
        QTest::keyClick(form, Qt::Key_F2);
    } else if (windowName == QLatin1String("Form7")) {
        answerer.handleWith(looking(look, looked));
        form->findChild<QAction *>("N8")->trigger();
    }
    // Having looked is not enough: a handler left unused, an unexpected window or a dialog still
    // on the screen also gives false. The one window allowed is the main window.
    return looked && answerer.allAnswered() && answerer.unexpected().isEmpty()
        && testsupport::visibleTopLevelWindows().size() == 1;
}

} // namespace windowtests
