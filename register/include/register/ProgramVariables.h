// The program-wide variables that go with the ticket table.
#pragma once

#include "register/ReceiptLines.h"

#include <QString>

namespace tickets {

struct ProgramVariables
{
    qint32 RecordCount = 0; // ticket rows 1 to RecordCount
    qint32 SelectedRow = 1; // the row the edit, delete and print commands act on
    qint32 NextTicketNo = 1; // the number the next new ticket gets
    QString TodayText; // today's date text, kept by the clock
    qint32 CurrentMonth = 0; // kept by the clock
    qint32 CurrentYear = 0; // kept by the clock
    qint32 SearchNextRow = 0; // where "next match" goes on; 0 counts as 1
    // The receipt header lines.
    QString ReceiptFirm;
    QString ReceiptMaster;
    QString ReceiptContacts;
};

inline ReceiptLines receiptLinesOf(const ProgramVariables &vars)
{
    return {vars.ReceiptFirm, vars.ReceiptMaster, vars.ReceiptContacts};
}

inline void setReceiptLines(ProgramVariables &vars, const ReceiptLines &lines)
{
    vars.ReceiptFirm = lines.firm;
    vars.ReceiptMaster = lines.master;
    vars.ReceiptContacts = lines.contacts;
}

} // namespace tickets
