// The pieces of a date text, by position, from full and from short texts alike.
#include "TestMain.h"
#include "register/DatePieces.h"

#include <QTest>

using namespace tickets;

// Feeds one table of date texts through datePiece and compares the day, month, year and
// month-with-year pieces with the expected texts. pieces_data supplies a row per date and pieces
// runs once for each row. Every piece is cut by position alone, so a short text gives a shorter or
// empty piece instead of an error. The year is cut a second time from bytes, which holds the text
// and byte forms of datePiece to the same positions.
class DatePiecesTest : public QObject
{
    Q_OBJECT
private slots:
    void pieces_data();
    void pieces();
};

void DatePiecesTest::pieces_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("monthAndYear");
    QTest::newRow("whole") << "05.03.2009"
                           << "05"
                           << "03"
                           << "2009"
                           << "03.2009";
    QTest::newRow("longer") << "05.03.2009г."
                            << "05"
                            << "03"
                            << "2009"
                            << "03.2009";
    // The text ends two characters into the year, so the year is "20" and the month with year is
    // "03.20": a piece keeps whatever part of its range exists.
    QTest::newRow("year cut short") << "05.03.20"
                                    << "05"
                                    << "03"
                                    << "20"
                                    << "03.20";
    // Only one character lies past the first dot, so both pieces that start there give "0", and
    // the year, which starts beyond the end, is empty.
    QTest::newRow("month cut short") << "05.0"
                                     << "05"
                                     << "0"
                                     << ""
                                     << "0";
    QTest::newRow("day only") << "5"
                              << "5"
                              << ""
                              << ""
                              << "";
    QTest::newRow("empty") << ""
                           << ""
                           << ""
                           << ""
                           << "";
}

void DatePiecesTest::pieces()
{
    QFETCH(QString, date);
    QFETCH(QString, day);
    QFETCH(QString, month);
    QFETCH(QString, year);
    QFETCH(QString, monthAndYear);
    const QStringView text(date);
    QCOMPARE(datePiece(text, kDayPiece).toString(), day);
    QCOMPARE(datePiece(text, kMonthPiece).toString(), month);
    QCOMPARE(datePiece(text, kYearPiece).toString(), year);
    QCOMPARE(datePiece(text, kMonthAndYearPiece).toString(), monthAndYear);
    // The same pieces from the bytes a register field holds.
    const QByteArray bytes = date.toLatin1();
    // In the longer row toLatin1 cannot represent the Cyrillic letter, but that letter stands
    // after the year, so the four bytes compared are unaffected.
    QCOMPARE(QString::fromLatin1(datePiece(QByteArrayView(bytes), kYearPiece)), year);
}

TOLVIK_TEST_CLASS(DatePiecesTest)
#include "test_DatePieces.moc"
