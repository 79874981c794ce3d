// Counting and summing the tickets handed back in a period.
#include "register/PeriodFigures.h"

#include "platform/IntegerText.h"

#include <limits>

namespace tickets {

// Totals the tickets whose return date falls in a period. A period is a mode, which picks the part
// of the date to compare, and a key that part must equal, so the two have to be in the same form.
// periodFigures filters the rows by it and adds up both amounts, throwing on text it cannot read.
ReportPeriod::ReportPeriod(Mode mode, QString key)
    : m_mode(mode)
    , m_key(std::move(key))
{
}

ReportPeriod ReportPeriod::fromFields(const QString &day, const QString &month, const QString &year)
{
    // Month is tested first, so a day without a month is ignored: day 05, no month and 2024 give
    // the whole year 2024.
    if (month == QStringView(kNoChoice))
        return {Mode::Year, year};
    if (day == QStringView(kNoChoice))
        return {Mode::Month, month + u'.' + year};
    return {Mode::Day, day + u'.' + month + u'.' + year};
}

DatePiece ReportPeriod::pieceOf(Mode mode)
{
    // A day is the whole date text, however long.
    constexpr DatePiece kWholeDate {0, std::numeric_limits<qsizetype>::max()};
    switch (mode) {
    case Mode::Day:
        return kWholeDate;
    case Mode::Month:
        return kMonthAndYearPiece;
    case Mode::Year:
        return kYearPiece;
    }
    return kWholeDate;
}

// Cuts the date as containsReturnDateOf does, so a key made here fits the comparison in the same
// mode.
QStringView ReportPeriod::keyOf(Mode mode, QStringView date)
{
    return datePiece(date, pieceOf(mode));
}

bool ReportPeriod::containsReturnDateOf(const TicketTable &table, int row) const
{
    return table.cellPieceEquals(row, colReturnDate, pieceOf(m_mode), m_key);
}

bool readAmount(QStringView cell, double &value)
{
    // An empty cell counts as 0; on failure value is left as it was.
    if (cell.isEmpty()) {
        value = 0;
        return true;
    }
    qint32 whole = 0;
    if (!platform::tryStrToInt(cell, whole))
        return false;
    value = whole;
    return true;
}

UnreadableAmounts PeriodFigures::addTicket(QStringView cost, QStringView charged)
{
    // Each amount is judged on its own: an unreadable one is flagged and left out of its sum,
    // while the other is still added and the ticket counted.
    UnreadableAmounts unreadable;
    double value = 0;
    if (readAmount(cost, value))
        costSum += value;
    else
        unreadable.cost = true;
    if (readAmount(charged, value))
        chargedSum += value;
    else
        unreadable.charged = true;
    ++count;
    return unreadable;
}

PeriodFigures periodFigures(const TicketTable &table, qint32 recordCount,
                            const ReportPeriod &period)
{
    PeriodFigures figures;
    // The row after recordCount is checked too: 3 records mean rows 1 to 4. Adding in 64 bits
    // keeps the largest count from overflowing.
    const qint64 lastRow = qint64(recordCount) + 1;
    QString costText, chargedText; // the matching rows' amounts, one row's at a time
    for (qint64 row = 1; row <= lastRow; ++row) {
        const int r = int(row);
        if (!period.containsReturnDateOf(table, r))
            continue;
        const QStringView cost = table.cellInto(colCost, r, costText);
        const QStringView charged = table.cellInto(colCharged, r, chargedText);
        const UnreadableAmounts unreadable = figures.addTicket(cost, charged);
        // The report stops at the first text that is not a whole number, with its error.
        if (unreadable.cost)
            throw platform::ConversionError(cost.toString());
        if (unreadable.charged)
            throw platform::ConversionError(charged.toString());
    }
    return figures;
}

} // namespace tickets
