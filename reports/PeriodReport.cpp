// Counting and summing the tickets handed back in a period.
#include "reports/PeriodReport.h"

#include "platform/IntegerText.h"
#include "platform/TextFormats.h"

namespace reports {
namespace {

const QString kPieces = QStringLiteral(" шт.");
const QString kMoney = QStringLiteral(" грн. (руб.)");

// Which part of a return date (DD.MM.YYYY) is compared with the key; positions count from 0.
struct DatePiece
{
    qsizetype from = 0;
    qsizetype length = -1; // -1: the whole date text
};

constexpr DatePiece kWholeDate {};
constexpr DatePiece kMonthAndYear {3, 7};
constexpr DatePiece kYear {6, 4};

struct PeriodTotals
{
    qint32 count = 0;
    double costSum = 0;
    double chargedSum = 0;
};

// The whole-number value of a cell, read in place; the text is copied only to raise the
// error.
qint32 wholeNumber(QStringView cell)
{
    qint32 value = 0;
    if (!platform::tryStrToInt(cell, value))
        value = platform::StrToInt(cell.toString());
    return value;
}

PeriodTotals sumUp(const tickets::TicketTable &table, qint32 recordCount, QStringView key,
                   DatePiece piece)
{
    PeriodTotals totals;
    const qint64 lastRow = qint64(recordCount) + 1;
    for (qint64 row = 1; row <= lastRow; ++row) {
        const int r = int(row);
        const QString returnDate = table.cell(tickets::colReturnDate, r);
        QStringView date = returnDate;
        if (piece.length >= 0)
            date = date.mid(piece.from, piece.length);
        if (date != key)
            continue;
        const QString cost = table.cell(tickets::colCost, r);
        if (!cost.isEmpty())
            totals.costSum += wholeNumber(cost);
        const QString charged = table.cell(tickets::colCharged, r);
        if (!charged.isEmpty())
            totals.chargedSum += wholeNumber(charged);
        ++totals.count;
    }
    return totals;
}

QString money(double value)
{
    return platform::NumberText(value) + kMoney;
}

} // namespace

PeriodReportTexts PeriodReport(const tickets::TicketTable &table, qint32 recordCount,
                               const QString &dayText, const QString &monthText,
                               const QString &yearText)
{
    const bool dayChosen = dayText != QStringView(kNoChoice);
    const bool monthChosen = monthText != QStringView(kNoChoice);
    QString key;
    DatePiece piece;
    if (!monthChosen) {
        key = yearText;
        piece = kYear;
    } else if (!dayChosen) {
        key = monthText + u'.' + yearText;
        piece = kMonthAndYear;
    } else {
        key = dayText + u'.' + monthText + u'.' + yearText;
        piece = kWholeDate;
    }

    const PeriodTotals totals = sumUp(table, recordCount, key, piece);
    const double earning = totals.chargedSum - totals.costSum;
    PeriodReportTexts texts;
    texts.count = platform::NumberText(qint64(totals.count)) + kPieces;
    texts.costSum = money(totals.costSum);
    texts.chargedSum = money(totals.chargedSum);
    texts.average
        = totals.count == 0 ? QStringLiteral("0") + kMoney : money(earning / totals.count);
    texts.total = money(earning);
    return texts;
}

} // namespace reports
