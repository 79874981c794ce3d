// The program over the long-text register, and a way to open each of its windows as a person
// does and look at it while it is on the screen.
#pragma once

#include "MainWindowHarness.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace windowtests {

// The object names of the seven windows, in the start-up order.
const QStringList &windowNames();

class ProgramUnderTest
{
public:
    // Writes the long-text register and starts the program on it; false when that failed.
    bool start();

    // Opens the window by the command a person uses for it (the main window is open from the
    // start), runs look at it while it is shown and painted, then closes it by its title bar
    // (the main window stays). False when the window did not open or was left open.
    bool whileOpen(const QString &windowName, const std::function<void(QWidget &)> &look);

    mainwindow::TForm1 &mainWindow() const { return *m_program.form; }
    testsupport::ModalAnswerer &answerer() { return m_program.answerer; }

private:
    void openNewTicketDialog();
    testsupport::ModalAnswerer::Handler looking(const std::function<void(QWidget &)> &look,
                                                bool &looked);

    testsupport::MainWindowHarness m_program;
};

} // namespace windowtests
