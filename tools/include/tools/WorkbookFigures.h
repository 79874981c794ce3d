// What the workbook's summary sheets show, gathered ticket by ticket in one pass over the
// register: the months and years with the period report's figures, the phones still in the
// shop, and the clients and phones that come back. The texts the sheets show are kept packed
// (the code page's one byte a character where the text has them), a few bytes of figures
// beside each, so that a register of 65534 clients takes a few megabytes here.
#pragma once

#include "register/PeriodFigures.h"
#include "register/TicketTable.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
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
    // Oldest intake first; intake dates that are not dates last, in table order. Each ticket
    // is made when it is given to take and lives until the next one.
    void forEachWaiting(const std::function<void(const WaitingTicket &)> &take) const;
    std::vector<WaitingTicket> waiting() const;

    enum class VisitKey {
        ClientPhone,
        Imei,
    };
    // Most tickets first; equal counts in the order of their first ticket in the table. Each
    // line is made when it is given to take and lives until the next one.
    void forEachVisit(VisitKey key, const std::function<void(const VisitLine &)> &take) const;
    std::vector<VisitLine> clients() const;
    std::vector<VisitLine> phones() const;

private:
    // Texts one after another, each as its length and kind, then its bytes, in blocks that
    // are never moved: the store grows a block at a time, with no copy of what it holds.
    class PackedTexts
    {
    public:
        // The packed form of text, to add or to compare.
        static void pack(QStringView text, QByteArray &packed);
        quint32 add(QByteArrayView packed);
        bool holds(quint32 at, QByteArrayView packed) const;
        // The text at at, and where the next one starts.
        quint32 unpack(quint32 at, QString &text) const;

    private:
        QByteArrayView bytesAt(quint32 at) const;

        std::vector<QByteArray> m_blocks;
    };

    struct Waiting
    {
        quint32 cells; // the shown cells, one after another
        qint32 intake; // its Julian day, or kNoDay
    };

    struct Visit
    {
        quint32 key;
        quint32 lastClient;
        qint32 tickets = 0;
        qint32 firstIntake, lastIntake; // Julian days, or kNoDay
        qint32 unreadable = -1; // in m_unreadable
        double chargedSum = 0;
    };

    struct Visits
    {
        std::deque<Visit> lines; // in the order of their first ticket
        std::vector<quint32> table; // open addressing by the key's hash: line + 1, 0 for none
    };

    void addVisit(Visits &visits, const QString &key, const tickets::RowCells &cells,
                  const std::optional<QDate> &intake);
    quint32 &slotOf(Visits &visits, QByteArrayView packedKey, std::size_t hash);

    std::map<int, PeriodLine> m_months; // by year * 12 + month - 1
    std::map<int, PeriodLine> m_years;
    PeriodLine m_undated;
    PackedTexts m_texts;
    std::deque<Waiting> m_waiting;
    Visits m_clients;
    Visits m_phones;
    std::vector<QStringList> m_unreadable;
    QByteArray m_packed; // the text being packed
    QByteArray m_packedCells; // the cells of a waiting ticket being packed
};

// How a cell that added nothing is named: "№ 12: «abc»".
QString unreadableCellName(const QString &ticketNo, const QString &text);

} // namespace tools
