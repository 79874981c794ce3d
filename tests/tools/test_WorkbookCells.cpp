// Which texts become date and number cells in the workbook: only those that the cell shows
// as the very same text.
#include "TestMain.h"
#include "tools/XlsxExport.h"

#include <QTest>

// Each test hands a text to one reader and compares the optional it returns. An empty optional
// means the text stays text in the workbook.
class WorkbookCellsTest : public QObject
{
    Q_OBJECT

private slots:
    void dates_data()
    {
        QTest::addColumn<QString>("text");
        // An invalid QDate in this column means that no date cell may be made.
        QTest::addColumn<QDate>("date");
        QTest::newRow("date") << QStringLiteral("05.03.2009") << QDate(2009, 3, 5);
        QTest::newRow("leap day") << QStringLiteral("29.02.2008") << QDate(2008, 2, 29);
        // 2009 is no leap year, so the form is right but the day does not exist.
        QTest::newRow("no such day") << QStringLiteral("29.02.2009") << QDate();
        QTest::newRow("one-digit day") << QStringLiteral("5.03.2009") << QDate();
        QTest::newRow("slashes") << QStringLiteral("05/03/2009") << QDate();
        QTest::newRow("trailing space") << QStringLiteral("05.03.2009 ") << QDate();
        // A real date in the right form, refused only for being too early.
        QTest::newRow("before spreadsheet dates") << QStringLiteral("01.01.1900") << QDate();
        QTest::newRow("month 13") << QStringLiteral("01.13.2009") << QDate();
    }

    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        // value_or() turns a refusal into the invalid QDate that the table uses for it.
        QCOMPARE(tools::spreadsheetDate(text).value_or(QDate()), date);
    }

    void wholeNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        // Compared only where number is true; the 0.0 in the refused rows is a filler.
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << QStringLiteral("300") << true << 300.0;
        QTest::newRow("zero") << QStringLiteral("0") << true << 0.0;
        QTest::newRow("negative") << QStringLiteral("-20") << true << -20.0;
        QTest::newRow("15 digits")
            << QStringLiteral("999999999999999") << true << 999999999999999.0;
        // One more than the row above, and the first whole number too long to be kept as a number.
        QTest::newRow("16 digits") << QStringLiteral("1000000000000000") << false << 0.0;
        QTest::newRow("leading zero") << QStringLiteral("0150") << false << 0.0;
        QTest::newRow("minus zero") << QStringLiteral("-0") << false << 0.0;
        QTest::newRow("plus sign") << QStringLiteral("+5") << false << 0.0;
        QTest::newRow("space") << QStringLiteral(" 5") << false << 0.0;
        QTest::newRow("fraction") << QStringLiteral("1.5") << false << 0.0;
        QTest::newRow("hexadecimal") << QStringLiteral("$FF") << false << 0.0;
        QTest::newRow("currency") << QStringLiteral("300 грн") << false << 0.0;
        QTest::newRow("minus alone") << QStringLiteral("-") << false << 0.0;
    }

    void wholeNumbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, number);
        QFETCH(double, value);
        // The has_value() check comes first: if it fails, QCOMPARE leaves the test, so an empty
        // optional is never dereferenced below.
        const auto read = tools::spreadsheetWholeNumber(text);
        QCOMPARE(read.has_value(), number);
        if (number)
            QCOMPARE(*read, value);
    }
};

TOLVIK_TEST_CLASS(WorkbookCellsTest)
#include "test_WorkbookCells.moc"
