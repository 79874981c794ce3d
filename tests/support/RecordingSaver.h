// A save command for the dialog tests: it writes nothing and keeps, for every save, the
// program variables and the ticket rows as they were at that moment. Header only: it needs
// register/, which only the tests above it link.
#pragma once

#include "register/SaveCommand.h"
#include "register/TicketRegister.h"

#include <QList>
#include <QStringList>

#include <algorithm>

namespace testsupport {

class RecordingSaver : public tickets::SaveCommand
{
public:
    struct Saved
    {
        tickets::ProgramVariables vars;
        QList<tickets::RowCells> rows; // rows 1 to the last one that held a ticket or was selected

        tickets::RowCells row(int row) const { return rows.value(row - 1); }
        tickets::RowCells selectedRow() const { return row(vars.SelectedRow); }
        QStringList receiptLines() const
        {
            return {vars.ReceiptFirm, vars.ReceiptMaster, vars.ReceiptContacts};
        }
    };

    explicit RecordingSaver(const tickets::TicketRegister &reg)
        : m_register(reg)
    {
    }

    void Save() override
    {
        Saved saved;
        saved.vars = m_register.vars;
        const int last = std::max(m_register.vars.RecordCount, m_register.vars.SelectedRow);
        for (int r = 1; r <= last; ++r)
            saved.rows << m_register.table.rowCells(r);
        saves << saved;
    }

    QList<Saved> saves;

private:
    const tickets::TicketRegister &m_register;
};

} // namespace testsupport
