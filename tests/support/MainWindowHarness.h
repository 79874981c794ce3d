// The program's windows over a register in a working folder of the test's own, as the
// program starts them, with an answerer for their modal windows, for the tests that use the
// main window as a person does. Header only: only the main window's test programs, which
// link the windows, include it.
#pragma once

#include "FixedClock.h"
#include "TestSupport.h"
#include "mainwindow/TicketGrid.h"
#include "mainwindow/Unit1.h"
#include "register/RegisterFile.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <memory>

namespace testsupport {

class MainWindowHarness
{
public:
    // Writes base.dat with the ticket rows and the stored variables (NextTicketNo and the
    // receipt header lines), then launches. False when any step failed.
    bool start(const QList<tickets::RowCells> &rows, const tickets::ProgramVariables &stored = {})
    {
        tickets::TicketTable table;
        for (int r = 0; r < rows.size(); ++r)
            table.setRowCells(r + 1, rows[r]);
        if (!tickets::RegisterFile().save(table, stored))
            return false;
        return launch() && form->vars().RecordCount == rows.size();
    }

    // Starts the windows over whatever base.dat the folder holds, or none, and shows the
    // main window active.
    bool launch()
    {
        createWindows();
        return showMainWindow();
    }

    // The next start of the program: the windows end and start again over the file they
    // left.
    bool restart()
    {
        mainWindow.reset();
        return launch();
    }

    // The windows as the program creates them, all hidden, the register read.
    void createWindows()
    {
        mainWindow = std::make_unique<mainwindow::TForm1>(clock);
        form = mainWindow.get();
        grid = form->findChild<mainwindow::TicketGrid *>(QStringLiteral("StringGrid1"));
    }

    bool showMainWindow()
    {
        form->show();
        return grid && activate();
    }

    // The offscreen platform has no window manager to give the main window back its
    // activation when a dialog closes; its shortcuts need it.
    bool activate()
    {
        QApplication::setActiveWindow(form);
        return QTest::qWaitForWindowActive(form);
    }

    // Stops the clock's timer, for the tests that tick it themselves (Timer1Timer).
    void stopClock() { form->findChild<QTimer *>(QStringLiteral("Timer1"))->stop(); }

    template<class Control> Control *control(const char *name) const
    {
        return form->findChild<Control *>(QLatin1String(name));
    }

    QPoint rowCentre(int row) const
    {
        return grid->visualRect(grid->model()->index(row - 1, 1)).center();
    }

    // A mouse click on a row of the grid, with Shift for a block.
    void clickRow(int row, Qt::KeyboardModifiers modifiers = {}) const
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, rowCentre(row));
    }

    void doubleClickRow(int row, Qt::KeyboardModifiers modifiers = {}) const
    {
        doubleClick(grid->viewport(), rowCentre(row), modifiers);
    }

    // A double click as the mouse makes it: a click, then the second press and release.
    static void doubleClick(QWidget *target, QPoint at, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(target, Qt::LeftButton, modifiers, at);
        QTest::mouseDClick(target, Qt::LeftButton, modifiers, at);
        QTest::mouseRelease(target, Qt::LeftButton, modifiers, at);
    }

    WorkingFolder folder; // first: base.dat is relative to it
    ModalAnswerer answerer;
    FixedClock clock;
    std::unique_ptr<mainwindow::TForm1> mainWindow; // last: the windows go first
    mainwindow::TForm1 *form = nullptr;
    mainwindow::TicketGrid *grid = nullptr;
};

} // namespace testsupport
