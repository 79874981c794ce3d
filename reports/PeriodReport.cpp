// The period report's figures written as its value labels show them.
#include "reports/PeriodReport.h"

#include "platform/TextFormats.h"

namespace reports {
namespace {

const QString kPieces = QStringLiteral(" шт.");
const QString kMoney = QStringLiteral(" грн. (руб.)");

QString money(double value)
{
    return platform::NumberText(value) + kMoney;
}

} // namespace

PeriodReportTexts reportTexts(const tickets::PeriodFigures &figures)
{
    PeriodReportTexts texts;
    texts.count = platform::NumberText(qint64(figures.count)) + kPieces;
    texts.costSum = money(figures.costSum);
    texts.chargedSum = money(figures.chargedSum);
    // With nothing handed back the average is the fixed text, not a division by zero.
    texts.average
        = figures.count == 0 ? QStringLiteral("0") + kMoney : money(figures.averageEarning());
    texts.total = money(figures.earning());
    return texts;
}

PeriodReportTexts PeriodReport(const tickets::TicketTable &table, qint32 recordCount,
                               const QString &dayText, const QString &monthText,
                               const QString &yearText)
{
    const auto period = tickets::ReportPeriod::fromFields(dayText, monthText, yearText);
    return reportTexts(tickets::periodFigures(table, recordCount, period));
}

} // namespace reports
