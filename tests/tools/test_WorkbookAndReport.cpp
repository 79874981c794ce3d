// The months sheet and the year totals of the workbook beside what the period report window
// shows, month by month and year by year, for a shop of a few years without unreadable cells.
#include "ShopTickets.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "register/TicketContents.h"
#include "reports/PeriodReport.h"
#include "reports/Unit4.h"
#include "tools/WorkbookFigures.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tickets;

namespace {

// Puts the same generated tickets into the period report's dialog and into the workbook's figures,
// and demands equal texts from both. A period is typed into the dialog and its button clicked,
// then five labels are read; the workbook's figures become texts through reports::reportTexts.
// Months are asked with the day left out, years with day and month left out. One dialog serves all
// periods, so its three fields are typed anew for each.
void typeInto(QComboBox *combo, const QString &text)
{
    // The old entry is selected so that the first key replaces it; otherwise "03" typed after "02"
    // would give "0203". The combo box has to be editable, as lineEdit() is null for any other.
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), text);
}

// What the dialog shows for the period typed into its fields.
QStringList shownFor(QDialog &dialog, const QString &day, const QString &month, const QString &year)
{
    // The widgets are found by object name, so a name changed in the dialog has to change here
    // too.
    typeInto(dialog.findChild<QComboBox *>(QStringLiteral("ComboBox1")), day);
    typeInto(dialog.findChild<QComboBox *>(QStringLiteral("ComboBox2")), month);
    typeInto(dialog.findChild<QComboBox *>(QStringLiteral("ComboBox3")), year);
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    QStringList texts;
    // The labels must come in the order of sheetTexts: count, cost, charge, average, total. The
    // two lists are compared place by place.
    for (const char *name : {"Label9", "Label10", "Label11", "Label12", "Label13"})
        texts << dialog.findChild<QLabel *>(QLatin1String(name))->text();
    return texts;
}

QStringList sheetTexts(const PeriodFigures &figures)
{
    const reports::PeriodReportTexts texts = reports::reportTexts(figures);
    return {texts.count, texts.costSum, texts.chargedSum, texts.average, texts.total};
}

} // namespace

class WorkbookAndReportTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function; a window left open makes the list non-empty and
    // fails the test.
    void cleanup() { QCOMPARE(testsupport::visibleTopLevelWindows(), QStringList()); }

    void everyMonthAndYearAsTheDialogShowsIt()
    {
        const QList<QStringList> shop = shoptickets::generatedTickets(1500);
        TicketContents reg;
        reg.vars.RecordCount = shoptickets::fillTable(reg.table, shop);
        tools::WorkbookFigures figures;
        for (const QStringList &fields : shop)
            figures.addTicket(shoptickets::cellsOf(fields));

        reports::TForm4 dialog(reg);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Typed into a field, this text leaves that field out of the period.
        const QString none = QString::fromUtf16(kNoChoice);
        int handedBack = 0;
        for (const tools::MonthLine &line : figures.months()) {
            QVERIFY(line.figures.unreadable.isEmpty());
            const QStringList shown
                = shownFor(dialog, none, line.month.toString(QStringLiteral("MM")),
                           line.month.toString(QStringLiteral("yyyy")));
            QCOMPARE(sheetTexts(line.figures.handedBack), shown);
            handedBack += line.figures.handedBack.count;
        }
        // Months without hand-backs agree trivially, so more than 1000 of the 1500 tickets must
        // have been compared.
        QVERIFY(handedBack > 1000);
        const std::vector<tools::YearLine> years = figures.years();
        QVERIFY(years.size() >= 3);
        for (const tools::YearLine &line : years)
            QCOMPARE(sheetTexts(line.figures.handedBack),
                     shownFor(dialog, none, none, QString::number(line.year)));
        dialog.close();
    }
};

TOLVIK_TEST_CLASS(WorkbookAndReportTest)
#include "test_WorkbookAndReport.moc"
