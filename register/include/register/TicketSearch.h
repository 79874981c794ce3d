// Finding tickets in the table for the search bar: which column a field list item searches,
// the prefix and whole-name matches, and the rows each search walks over.
#pragma once

#include "register/ProgramVariables.h"
#include "register/TicketTable.h"

#include <QStringView>

#include <array>
#include <optional>

namespace tickets {

// One entry of the search bar's field list: its caption and the column it searches.
struct SearchField
{
    const char16_t *caption;
    tickets::Column column;
};

// The field list, in the order it shows. "Дата приема" searches the intake date, past the
// fault column, which cannot be searched.
inline constexpr std::array<SearchField, 7> kSearchFields = {{
    {u"№ квитанции", tickets::colTicketNo},
    {u"Ф.И.О.", tickets::colClientName},
    {u"№ телефона", tickets::colClientPhone},
    {u"Модель телефона", tickets::colPhoneModel},
    {u"IMEI", tickets::colImei},
    {u"№ АКБ", tickets::colBatteryNo},
    {u"Дата приема", tickets::colIntakeDate},
}};

// The column searched for an item index of the field list; "none" (-1) and any index without
// a field of its own search the ticket number.
int columnForItem(int itemIndex);

// Exact, case-sensitive; the empty text matches every cell, empty cells included.
bool beginsWith(QStringView cell, QStringView text);

// The first row from firstRow to lastRow (never below row 1) whose cell in column begins with
// text.
std::optional<int> findPrefix(const tickets::TicketTable &table, int column, QStringView text,
                              int firstRow, int lastRow);

// The incremental search: rows 1 to recordCount + 2.
std::optional<int> findFirst(const tickets::TicketTable &table, int recordCount, int column,
                             QStringView text);

// "Next match": rows nextRow to recordCount + 2, a nextRow of 0 counting as 1.
std::optional<int> findNext(const tickets::TicketTable &table, int recordCount, int column,
                            QStringView text, int nextRow);

// The name search: the first of rows 1 to recordCount whose client name is exactly text.
std::optional<int> findClientName(const tickets::TicketTable &table, int recordCount,
                                  QStringView text);

// The search bar's two searches over the tickets, keeping SearchNextRow, where "next match"
// goes on: the search of a new text starts at row 1, "next match" at SearchNextRow (0 counting
// as 1), and a row found moves SearchNextRow to the row after it.
std::optional<int> searchNewText(const tickets::TicketTable &table, tickets::ProgramVariables &vars,
                                 int column, QStringView text);
std::optional<int> searchNextMatch(const tickets::TicketTable &table,
                                   tickets::ProgramVariables &vars, int column, QStringView text);

} // namespace tickets
