// The program's windows over a register written for the test, the main window shown and
// active, for the tests that use the main window as a person does. Header only: only the
// main window's test program, which links the windows, includes it.
#pragma once

#include "FixedClock.h"
#include "ProgramWindows.h"
#include "RegisterFile.h"
#include "TestSupport.h"
#include "TicketGrid.h"
#include "Unit1.h"

#include <QApplication>
#include <QTest>

#include <memory>

namespace testsupport {

class MainWindowHarness
{
public:
    // Writes base.dat with the ticket rows and the stored variables (NextTicketNo and the
    // receipt header lines), then starts the windows as the program does and shows Form1.
    // False when any step failed.
    bool start(const QList<tickets::RowCells> &rows, const tickets::ProgramVariables &stored = {})
    {
        tickets::TicketTable table;
        for (int r = 0; r < rows.size(); ++r)
            table.setRowCells(r + 1, rows[r]);
        if (!tickets::RegisterFile().save(table, stored))
            return false;
        windows = std::make_unique<ProgramWindows>(clock);
        form = windows->Form1.get();
        grid = form->findChild<TicketGrid *>(QStringLiteral("StringGrid1"));
        form->show();
        QApplication::setActiveWindow(form);
        return grid && QTest::qWaitForWindowActive(form) && form->vars().RecordCount == rows.size();
    }

    template<class Control> Control *control(const char *name) const
    {
        return form->findChild<Control *>(QLatin1String(name));
    }

    // A mouse click on a row of the grid, with Shift for a block.
    void clickRow(int row, Qt::KeyboardModifiers modifiers = {}) const
    {
        const QRect cell = grid->visualRect(grid->model()->index(row - 1, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, cell.center());
    }

    WorkingFolder folder; // first: base.dat is relative to it
    ModalAnswerer answerer;
    FixedClock clock;
    std::unique_ptr<ProgramWindows> windows; // last: the windows go first
    TForm1 *form = nullptr;
    TicketGrid *grid = nullptr;
};

} // namespace testsupport
