// Ticket search over the table's cells. A full table is scanned on every keystroke in the
// search field, so the scans compare the cells' bytes in the table and decode nothing.
#include "register/TicketSearch.h"

#include <algorithm>

namespace tickets {
namespace {

using namespace tickets;

// The two empty rows after the last ticket are examined too: only the empty text finds them.
constexpr int kRowsPastLastTicket = 2;

} // namespace

int columnForItem(int itemIndex)
{
    if (itemIndex < 0 || itemIndex >= int(kSearchFields.size()))
        return colTicketNo;
    return kSearchFields[itemIndex].column;
}

bool beginsWith(QStringView cell, QStringView text)
{
    // Compared as equal pieces rather than with startsWith, which is several times slower on
    // a full table and finds no prefix at all in a null view (an unwritten cell).
    if (cell.size() < text.size())
        return false;
    // Most cells of a scan differ from the text in their first character; telling those apart
    // here spares them the call of a whole comparison.
    if (!text.isEmpty() && cell.front() != text.front())
        return false;
    return cell.first(text.size()) == text;
}

std::optional<int> findPrefix(const TicketTable &table, int column, QStringView text, int firstRow,
                              int lastRow)
{
    firstRow = qMax(1, firstRow);
    if (firstRow > lastRow)
        return std::nullopt;
    if (text.isEmpty())
        return firstRow;
    for (int row = firstRow; row <= lastRow; ++row) {
        if (table.cellStartsWith(row, column, text))
            return row;
    }
    return std::nullopt;
}

std::optional<int> findFirst(const TicketTable &table, int recordCount, int column,
                             QStringView text)
{
    return findPrefix(table, column, text, 1, recordCount + kRowsPastLastTicket);
}

std::optional<int> findNext(const TicketTable &table, int recordCount, int column, QStringView text,
                            int nextRow)
{
    return findPrefix(table, column, text, nextRow, recordCount + kRowsPastLastTicket);
}

std::optional<int> findClientName(const TicketTable &table, int recordCount, QStringView text)
{
    for (int row = 1; row <= recordCount; ++row) {
        if (table.cellEquals(row, colClientName, text))
            return row;
    }
    return std::nullopt;
}

std::optional<int> searchNewText(const TicketTable &table, ProgramVariables &vars, int column,
                                 QStringView text)
{
    vars.SearchNextRow = 1;
    const std::optional<int> found = findFirst(table, vars.RecordCount, column, text);
    if (found)
        vars.SearchNextRow = *found + 1;
    return found;
}

std::optional<int> searchNextMatch(const TicketTable &table, ProgramVariables &vars, int column,
                                   QStringView text)
{
    if (vars.SearchNextRow == 0)
        vars.SearchNextRow = 1;
    const std::optional<int> found
        = findNext(table, vars.RecordCount, column, text, vars.SearchNextRow);
    if (found)
        vars.SearchNextRow = *found + 1;
    return found;
}

} // namespace tickets
