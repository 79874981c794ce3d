// Keeps, for every save a ticket book attempts, the program variables and the ticket rows as
// they were at that moment, for the dialog tests. Header only: it needs register/, which only
// the tests above it link.
#pragma once

#include "register/TicketBook.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <algorithm>

namespace testsupport {

class SaveRecorder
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

    explicit SaveRecorder(tickets::TicketBook &book)
        : m_register(book.contents())
    {
        QObject::connect(&book, &tickets::TicketBook::saveAttempted, &m_receiver,
                         [this] { record(); });
    }

    QList<Saved> saves;

private:
    void record()
    {
        Saved saved;
        saved.vars = m_register.vars;
        const int last = std::max(m_register.vars.RecordCount, m_register.vars.SelectedRow);
        for (int r = 1; r <= last; ++r)
            saved.rows << m_register.table.rowCells(r);
        saves << saved;
    }

    const tickets::TicketContents &m_register;
    QObject m_receiver; // ends the connection with the recorder
};

} // namespace testsupport
