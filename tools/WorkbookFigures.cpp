// Gathering the summary sheets' figures.
#include "tools/WorkbookFigures.h"

#include "tools/RegisterInput.h"

#include <algorithm>

namespace tools {
namespace {

using namespace tickets;

// Gathers the figures of the summary sheets ticket by ticket. addTicket counts each ticket under
// its intake month and year, then either puts it on the waiting list or adds its amounts under the
// return month and year, and also files it under its client phone and IMEI. Dates that yield no
// month go to one undated line. The methods that return lists work on copies of this state, so
// they are called once the last ticket is in.
constexpr int kFirstYear = 1900;
constexpr int kMonths = 12;

// Accepts ASCII digits only and does not check for overflow, so callers pass short pieces of a
// checked length: four digits for a year, two for a month. An empty piece would give 0.
std::optional<int> digitsValue(QStringView digits)
{
    int value = 0;
    for (QChar ch : digits) {
        if (ch < u'0' || ch > u'9')
            return std::nullopt;
        value = value * 10 + (ch.unicode() - u'0');
    }
    return value;
}

// The year the report's year mode reads from a date text, when it is one from 1900 on.
std::optional<int> yearOfDateText(QStringView date)
{
    const QStringView piece = ReportPeriod::keyOf(ReportPeriod::Mode::Year, date);
    if (piece.size() != 4)
        return std::nullopt;
    const std::optional<int> year = digitsValue(piece);
    if (!year || *year < kFirstYear)
        return std::nullopt;
    return year;
}

// Numbers months without a break across New Year: December 2023 is 2023 * 12 + 11 = 24287 and
// January 2024 is 24288. months() relies on this to step from one month to the next with ++.
int monthIndex(const QDate &month)
{
    return month.year() * kMonths + month.month() - 1;
}

QDate monthOfIndex(int index)
{
    // The inverse of monthIndex: 24288 / 12 is 2024 and the remainder 0 is January.
    return QDate(index / kMonths, index % kMonths + 1, 1);
}

void addHandedBack(PeriodLine &line, const RowCells &cells)
{
    // The sums are kept by handedBack; what comes back tells which of the two cells could not be
    // read, and those are named on the same line so the reader knows what its sums lack.
    const UnreadableAmounts unreadable
        = line.handedBack.addTicket(cells[colCost], cells[colCharged]);
    if (unreadable.cost)
        line.unreadable << unreadableCellName(cells[colTicketNo], cells[colCost]);
    if (unreadable.charged)
        line.unreadable << unreadableCellName(cells[colTicketNo], cells[colCharged]);
}

} // namespace

std::optional<QDate> monthOfDateText(QStringView date)
{
    const QStringView piece = ReportPeriod::keyOf(ReportPeriod::Mode::Month, date);
    // The piece must look like "03.2024": seven characters with the dot third. That makes first(2)
    // below valid, and the result is 1 March 2024, the first day standing for the whole month.
    if (piece.size() != 7 || piece[2] != u'.')
        return std::nullopt;
    const std::optional<int> month = digitsValue(piece.first(2));
    const std::optional<int> year = yearOfDateText(date);
    if (!month || !year || *month < 1 || *month > kMonths)
        return std::nullopt;
    return QDate(*year, *month, 1);
}

QString unreadableCellName(const QString &ticketNo, const QString &text)
{
    return QStringLiteral("№ %1: «%2»").arg(ticketNo, text);
}

void WorkbookFigures::addTicket(const RowCells &cells)
{
    const QString &intakeText = cells[colIntakeDate];
    const std::optional<QDate> intakeMonth = monthOfDateText(intakeText);
    // Only the chosen branch is evaluated, so a text without a month creates no entry in m_months
    // and cannot stretch the span of months().
    ++(intakeMonth ? m_months[monthIndex(*intakeMonth)] : m_undated).takenIn;
    if (const std::optional<int> year = yearOfDateText(intakeText))
        ++m_years[*year].takenIn;

    const std::optional<QDate> intake = dateOfText(intakeText);
    const QString &returnText = cells[colReturnDate];
    // Only an empty return date means the ticket is still waiting. A filled one that cannot be
    // read counts as handed back, in the undated line.
    if (returnText.isEmpty()) {
        WaitingTicket waiting;
        // Only these columns are copied. writeWaitingSheet reads the same eight, so a column added
        // there must be added here too.
        for (int c : {colTicketNo, colClientName, colClientPhone, colPhoneModel, colImei, colFault,
                      colIntakeDate, colStatus})
            waiting.cells[c] = cells[c];
        waiting.intake = intake;
        m_waiting.push_back(std::move(waiting));
    } else {
        const std::optional<QDate> month = monthOfDateText(returnText);
        addHandedBack(month ? m_months[monthIndex(*month)] : m_undated, cells);
        if (const std::optional<int> year = yearOfDateText(returnText))
            addHandedBack(m_years[*year], cells);
    }

    const QString &phone = cells[colClientPhone];
    // "-" is what the counter types for a client without a phone.
    if (!phone.isEmpty() && phone != u"-")
        addVisit(m_clients, phone, cells, intake);
    if (!cells[colImei].isEmpty())
        addVisit(m_phones, cells[colImei], cells, intake);
}

void WorkbookFigures::addVisit(Visits &visits, const QString &key, const RowCells &cells,
                               const std::optional<QDate> &intake)
{
    // The index holds positions in lines, not pointers, because the vector moves its elements as
    // it grows. For the same reason the reference below is taken only after a new line has been
    // appended.
    const auto found = visits.index.constFind(key);
    std::size_t at = 0;
    if (found == visits.index.constEnd()) {
        at = visits.lines.size();
        visits.index.insert(key, at);
        visits.lines.emplace_back();
        visits.lines.back().key = key;
    } else {
        at = *found;
    }
    VisitLine &line = visits.lines[at];
    ++line.tickets;
    // A ticket without a readable intake date is still counted, but leaves the first and last
    // dates alone.
    if (intake) {
        if (!line.firstIntake || *intake < *line.firstIntake)
            line.firstIntake = intake;
        if (!line.lastIntake || *intake > *line.lastIntake)
            line.lastIntake = intake;
    }
    double charged = 0;
    if (readAmount(cells[colCharged], charged))
        line.chargedSum += charged;
    else
        line.unreadable << unreadableCellName(cells[colTicketNo], cells[colCharged]);
    // Overwritten by each ticket, so the name comes from the last one in the order they were
    // added, not from the latest intake date.
    line.lastClient = cells[colClientName];
}

std::vector<VisitLine> WorkbookFigures::sortedVisits(const Visits &visits)
{
    // Sorts a copy, since the index refers to positions in the stored order. Keys with equal
    // ticket counts stay in the order they were first met.
    std::vector<VisitLine> lines = visits.lines;
    std::stable_sort(lines.begin(), lines.end(),
                     [](const VisitLine &a, const VisitLine &b) { return a.tickets > b.tickets; });
    return lines;
}

std::vector<MonthLine> WorkbookFigures::months() const
{
    std::vector<MonthLine> lines;
    if (m_months.empty())
        return lines;
    const int first = m_months.begin()->first;
    const int last = m_months.rbegin()->first;
    lines.reserve(std::size_t(last - first + 1));
    // Months between the first and the last without tickets get an empty line: January and April
    // alone give four lines, which keeps the chart's time axis even.
    for (int index = first; index <= last; ++index) {
        const auto found = m_months.find(index);
        lines.push_back(
            {monthOfIndex(index), found == m_months.end() ? PeriodLine() : found->second});
    }
    return lines;
}

std::vector<YearLine> WorkbookFigures::years() const
{
    std::vector<YearLine> lines;
    if (m_months.empty())
        return lines;
    const int first = monthOfIndex(m_months.begin()->first).year();
    const int last = monthOfIndex(m_months.rbegin()->first).year();
    for (int year = first; year <= last; ++year) {
        const auto found = m_years.find(year);
        lines.push_back({year, found == m_years.end() ? PeriodLine() : found->second});
    }
    return lines;
}

std::vector<WaitingTicket> WorkbookFigures::waiting() const
{
    std::vector<WaitingTicket> tickets = m_waiting;
    std::stable_sort(tickets.begin(), tickets.end(),
                     [](const WaitingTicket &a, const WaitingTicket &b) {
                         // Tickets without a readable intake go last. Two such tickets compare as
                         // equal, which the sort needs for a consistent order, and keep the order
                         // they were added in.
                         if (!a.intake || !b.intake)
                             return a.intake.has_value() && !b.intake.has_value();
                         return *a.intake < *b.intake;
                     });
    return tickets;
}

} // namespace tools
