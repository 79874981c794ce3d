// What the workbook's summary sheets show, gathered ticket by ticket in one pass over the
// register: the months and years with the period report's figures, the phones still in the
// shop, and the clients and phones that come back.
#pragma once

#include "register/PeriodFigures.h"
#include "register/TicketTable.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace tools {

// Tickets taken in and handed back in one month or one year. handedBack holds the report's
// figures for that period; unreadable names each cost or charge that added nothing, as
// "№ 12: «abc»".
struct PeriodLine
{
    qint32 takenIn = 0;
    tickets::PeriodFigures handedBack;
    QStringList unreadable;
};

struct MonthLine
{
    QDate month; // its first day
    PeriodLine figures;
};

struct YearLine
{
    int year = 0;
    PeriodLine figures;
};

// A ticket with no hand-back date.
struct WaitingTicket
{
    tickets::RowCells cells; // only the cells the sheet shows are kept
    std::optional<QDate> intake; // empty when the intake date is not a date
};

// The tickets of one client phone number or of one IMEI.
struct VisitLine
{
    QString key; // the phone number or the IMEI, as typed
    qint32 tickets = 0;
    std::optional<QDate> firstIntake;
    std::optional<QDate> lastIntake;
    double chargedSum = 0;
    QString lastClient; // the client name of the key's last ticket in the table
    QStringList unreadable; // charges that added nothing
};

// The month ("MM.YYYY" from the fourth character) of a date text that the months sheet has a
// line for: a real month of a year from 1900 on, read from the same piece of the date that
// the report's month mode compares.
std::optional<QDate> monthOfDateText(QStringView date);

class WorkbookFigures
{
public:
    void addTicket(const tickets::RowCells &cells);

    // Every month from the earliest to the latest that a ticket was taken in or handed back
    // in, none left out between them.
    std::vector<MonthLine> months() const;
    // The tickets whose intake or hand-back date names no such month; takenIn and
    // handedBack.count are 0 when there are none.
    const PeriodLine &undated() const { return m_undated; }
    // Every year of the months, each with the figures of the report's year mode.
    std::vector<YearLine> years() const;
    // Oldest intake first; intake dates that are not dates last, in table order.
    std::vector<WaitingTicket> waiting() const;
    // Most tickets first; equal counts in the order of their first ticket in the table.
    std::vector<VisitLine> clients() const { return sortedVisits(m_clients); }
    std::vector<VisitLine> phones() const { return sortedVisits(m_phones); }

private:
    struct Visits
    {
        QHash<QString, std::size_t> index;
        std::vector<VisitLine> lines; // in the order of their first ticket
    };

    static void addVisit(Visits &visits, const QString &key, const tickets::RowCells &cells,
                         const std::optional<QDate> &intake);
    static std::vector<VisitLine> sortedVisits(const Visits &visits);

    std::map<int, PeriodLine> m_months; // by year * 12 + month - 1
    std::map<int, PeriodLine> m_years;
    PeriodLine m_undated;
    std::vector<WaitingTicket> m_waiting;
    Visits m_clients;
    Visits m_phones;
};

// How a cell that added nothing is named: "№ 12: «abc»".
QString unreadableCellName(const QString &ticketNo, const QString &text);

} // namespace tools
