// The figures of the tickets handed back in a period: how many, what their repairs cost the
// shop, what the clients paid and what the shop earned. One computation for the report
// window and for tolvik-register's workbook.
#pragma once

#include "register/DatePieces.h"
#include "register/TicketTable.h"

#include <QString>
#include <QStringView>

namespace tickets {

// What the report's day and month fields hold when no day or no month is chosen.
inline constexpr char16_t kNoChoice[] = u"--";

// Which return dates belong to a period. A period is a day (the whole date text), a month
// (the seven characters "MM.YYYY" from the fourth) or a year (the four characters from the
// seventh); pieces are cut by position and are shorter, or empty, for a shorter text, and
// compared byte for byte.
class ReportPeriod
{
public:
    enum class Mode { Day, Month, Year };

    // The period that the report's three field texts choose, each taken as it stands: no
    // month chosen means the year, a month without a day the month, else the day.
    static ReportPeriod fromFields(const QString &day, const QString &month, const QString &year);
    // The period whose key is key, in mode.
    ReportPeriod(Mode mode, QString key);

    // The part of a date text that is compared with a period's key in mode.
    static QStringView keyOf(Mode mode, QStringView date);

    Mode mode() const { return m_mode; }
    const QString &key() const { return m_key; }
    bool contains(QStringView returnDate) const { return keyOf(m_mode, returnDate) == m_key; }
    // The same for the return date of a table row, compared on the table's bytes.
    bool containsReturnDateOf(const TicketTable &table, int row) const;

private:
    static DatePiece pieceOf(Mode mode);

    Mode m_mode;
    QString m_key;
};

// The value of a cost or charge cell as the period sums read it: the empty cell adds 0, a
// whole number its value. False for a text that is not a whole number.
bool readAmount(QStringView cell, double &value);

// Which of a ticket's two amounts could not be read.
struct UnreadableAmounts
{
    bool cost = false;
    bool charged = false;
    bool any() const { return cost || charged; }
};

struct PeriodFigures
{
    qint32 count = 0; // tickets handed back
    double costSum = 0;
    double chargedSum = 0;

    double earning() const { return chargedSum - costSum; }
    // Per ticket handed back; 0 when none was.
    double averageEarning() const { return count == 0 ? 0 : earning() / count; }

    // Counts one handed-back ticket and adds its cost and charge texts. A text that is not a
    // whole number adds nothing to its sum; the ticket still counts. Says which did not.
    UnreadableAmounts addTicket(QStringView cost, QStringView charged);

    bool operator==(const PeriodFigures &) const = default;
};

// The figures of the rows 1 to recordCount + 1 whose return date is in period, as the report
// window shows them. Throws platform::ConversionError at the first cost or charge of a
// matching row that is not a whole number, the cost before the charge; rows that do not match
// are never read.
PeriodFigures periodFigures(const TicketTable &table, qint32 recordCount,
                            const ReportPeriod &period);

} // namespace tickets
