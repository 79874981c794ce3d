// The program's readings of whole-number texts side by side on one table of texts: what a
// user types (StrToInt), the text a number cell shows, and the digits of a date's pieces as
// the date cells and the workbook's months and years read them, each through its caller and
// through the one reader they share. The answers are those each caller gave with a digit
// loop of its own; no digits at all are no number in any form.
#include "TestMain.h"
#include "platform/IntegerText.h"
#include "tools/RegisterInput.h"
#include "tools/WorkbookFigures.h"
#include "workbook/SpreadsheetRules.h"

#include <QTest>

#include <limits>
#include <optional>

namespace {

// A reading's answer as a table cell: the value, or an invalid QVariant for a text refused.
template<typename Value> QVariant answer(const std::optional<Value> &value)
{
    // Widening to qint64 lets readers with different value types share one expected column. A
    // refused text gives an invalid QVariant, which differs from a valid 0, so "-" (refused) and
    // "0" (read as zero) stay apart.
    return value ? QVariant(qint64(*value)) : QVariant();
}

// Only the year is kept, since the caller supplies the day and month itself. A refused date
// becomes an invalid QVariant, as in answer().
QVariant yearOf(const std::optional<QDate> &date)
{
    return date ? QVariant(qint64(date->year())) : QVariant();
}

QVariant monthOf(const std::optional<QDate> &date)
{
    return date ? QVariant(qint64(date->month())) : QVariant();
}

// The limit for the Typed and Digits forms. In the Typed form it still lets "-2147483648" through,
// one further below zero than above it.
constexpr qint64 kLargestInt32 = std::numeric_limits<qint32>::max();
// Fifteen nines, the limit for the Shown form, and the same on both sides of zero:
// "-999999999999999" is read and "-1000000000000000" is refused. Whole numbers of this size are
// still exact in a double.
constexpr qint64 kLargestShown = 999'999'999'999'999;

} // namespace

// Qt Test calls readings_data() once and then readings() for each row. Every row states six
// answers for one text, so a change to the shared reader that suits one caller and breaks another
// fails on the same row.
class WholeNumberTextsTest : public QObject
{
    Q_OBJECT
private slots:
    void readings_data();
    void readings();
};

void WholeNumberTextsTest::readings_data()
{
    // typed: StrToInt; shown: a number cell's text; digits: the digits alone (up to qint32's
    // largest); dateYear: the date cell of "15.06." and the text; sheetYear: the workbook's
    // year of the same date text; sheetMonth: the workbook's month of "15.", the text, ".2024".
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("typed");
    QTest::addColumn<QVariant>("shown");
    QTest::addColumn<QVariant>("digits");
    QTest::addColumn<QVariant>("dateYear");
    QTest::addColumn<QVariant>("sheetYear");
    QTest::addColumn<QVariant>("sheetMonth");
    // An invalid QVariant, the expected value wherever a reading must refuse the text.
    const QVariant no;
    const auto v = [](qint64 value) {
        return QVariant(value);
    };
    // Returns the row with its text already in place, so the six answers streamed after it must
    // follow the order of the columns added above.
    const auto row = [](const char *name, const QString &text) -> QTestData & {
        return QTest::newRow(name) << text;
    };
    const qint64 smallestInt32 = std::numeric_limits<qint32>::min();

    row("empty", "") << no << no << no << no << no << no;
    row("space", " ") << no << no << no << no << no << no;
    // Typed text may start with spaces but not end with them, and neither a tab nor a no-break
    // space counts as a space.
    row("leading spaces", "   42") << v(42) << no << no << no << no << no;
    row("trailing space", "42 ") << no << no << no << no << no << no;
    row("tab", "\t5") << no << no << no << no << no << no;
    row("no-break space", QStringLiteral("\u00A05")) << no << no << no << no << no << no;
    row("plus", "+7") << v(7) << no << no << no << no << no;
    row("minus", "-250") << v(-250) << v(-250) << no << no << no << no;
    row("spaces then sign", "  -3") << v(-3) << no << no << no << no << no;
    row("space after sign", "- 1") << no << no << no << no << no << no;
    row("two signs", "+-1") << no << no << no << no << no << no;
    row("two minus signs", "--5") << no << no << no << no << no << no;
    row("minus alone", "-") << no << no << no << no << no << no;
    row("zero", "0") << v(0) << v(0) << v(0) << no << no << no;
    // A number cell would show this value as "0", not "-0", so the Shown form refuses it. Leading
    // zeros are refused for the same reason, although typed text may have them.
    row("minus zero", "-0") << v(0) << no << no << no << no << no;
    row("plus zero", "+0") << v(0) << no << no << no << no << no;
    // The date reading wants four digits and accepts year 9. The workbook's year starts at 1900
    // and refuses it.
    row("leading zeros", "0009") << v(9) << no << v(9) << v(9) << no << no;
    row("negative leading zeros", "-007") << v(-7) << no << no << no << no << no;
    row("month", "12") << v(12) << v(12) << v(12) << no << no << v(12);
    row("month 00", "00") << v(0) << no << v(0) << no << no << no;
    row("month 13", "13") << v(13) << v(13) << v(13) << no << no << no;
    row("year", "2024") << v(2024) << v(2024) << v(2024) << v(2024) << v(2024) << no;
    // The two date readings of the workbook part here: "15.06.1900" has a workbook year, but no
    // date cell, which starts at 1901.
    row("year 1900", "1900") << v(1900) << v(1900) << v(1900) << v(1900) << v(1900) << no;
    row("year 1899", "1899") << v(1899) << v(1899) << v(1899) << v(1899) << no << no;
    row("year 0000", "0000") << v(0) << no << v(0) << no << no << no;
    // The workbook's year takes the four digits after "15.06." and ignores what follows, hence
    // 2147. The date reading refuses the longer text.
    row("largest", "2147483647") << v(kLargestInt32) << v(kLargestInt32) << v(kLargestInt32) << no
                                 << v(2147) << no;
    row("one past largest", "2147483648") << no << v(2147483648) << no << no << v(2147) << no;
    row("smallest", "-2147483648") << v(smallestInt32) << v(smallestInt32) << no << no << no << no;
    row("one below smallest", "-2147483649") << no << v(-2147483649) << no << no << no << no;
    row("dollar hex", "$FF") << v(255) << no << no << no << no << no;
    row("x hex", "x1f") << v(31) << no << no << no << no << no;
    row("X hex", "X10") << v(16) << no << no << no << no << no;
    row("0x hex", "0x7FFFFFFF") << v(kLargestInt32) << no << no << no << no << no;
    row("0X hex", "0XaB") << v(171) << no << no << no << no << no;
    // Eight hex digits are taken as the 32 bits of a qint32, so all ones is -1 rather than an
    // overflow.
    row("hex all ones", "$FFFFFFFF") << v(-1) << no << no << no << no << no;
    row("hex sign bit", "$80000000") << v(smallestInt32) << no << no << no << no << no;
    row("negative hex", "-$10") << v(-16) << no << no << no << no << no;
    // The minus is applied to the 32-bit value and wraps: negating -2147483648 gives the same
    // number again. In the next row negating -1 gives 1.
    row("negative hex sign bit", "-0x80000000") << v(smallestInt32) << no << no << no << no << no;
    row("negative hex all ones", "-$FFFFFFFF") << v(1) << no << no << no << no << no;
    // Nine digits are accepted here because the value decides, not the length; "$100000000" has
    // nine digits too, but needs a 33rd bit.
    row("hex leading zeros", "$000000001") << v(1) << no << no << no << no << no;
    row("hex without digits", "$") << no << no << no << no << no << no;
    row("0x without digits", "0x") << no << no << no << no << no << no;
    row("nine hex digits", "$100000000") << no << no << no << no << no << no;
    row("bad hex digit", "$FG") << no << no << no << no << no << no;
    row("hex digit without a prefix", "20A0") << no << no << no << no << no << no;
    row("sign after 0x", "0x-1") << no << no << no << no << no << no;
    row("space after $", "$ 1") << no << no << no << no << no << no;
    row("fifteen digits", "999999999999999") << no << v(kLargestShown) << no << no << v(9999) << no;
    row("minus fifteen digits", "-999999999999999")
        << no << v(-kLargestShown) << no << no << no << no;
    row("sixteen digits", "9999999999999999") << no << no << no << no << v(9999) << no;
    row("minus sixteen digits", "-1000000000000000") << no << no << no << no << no << no;
    // Each form has its own reason to refuse: too large for a qint32 as typed text or digits, a
    // leading zero as shown text, and a workbook year of 0123, before 1900.
    row("fifteen digits, leading zero", "012345678901234") << no << no << no << no << no << no;
    // QChar::isDigit() is true for these characters, so a reader built on it would accept them.
    // Only '0' to '9' count as digits.
    row("Arabic-Indic digits", QStringLiteral("١٢")) << no << no << no << no << no << no;
    row("Arabic-Indic year", QStringLiteral("٢٠٢٤")) << no << no << no << no << no << no;
    row("full-width digits", QStringLiteral("１２")) << no << no << no << no << no << no;
    row("full-width year", QStringLiteral("２０２４")) << no << no << no << no << no << no;
    row("Cyrillic O for zero", QStringLiteral("2О24")) << no << no << no << no << no << no;
    row("Cyrillic A and B after $", QStringLiteral("$АВ")) << no << no << no << no << no << no;
    row("Cyrillic word", QStringLiteral("сто")) << no << no << no << no << no << no;
    row("currency word", QStringLiteral("100 грн")) << no << no << no << no << no << no;
    row("letter after the year", QStringLiteral("2024г")) << no << no << no << no << v(2024) << no;
    row("decimal point", "1.5") << no << no << no << no << no << no;
    row("decimal comma", "1,5") << no << no << no << no << no << no;
    // The explicit length of 4 keeps the NUL and the "24" after it in the string; without it the
    // text would end at the NUL and be read as 2.
    row("NUL inside", QString::fromUtf16(u"2\u000024", 4)) << no << no << no << no << no << no;
    row("NUL after", QString::fromUtf16(u"12\u0000", 3)) << no << no << no << no << no << no;
    // Length alone is no overflow: the 10000 zeros leave the value at 1. The workbook's year sees
    // only "0000" and refuses it.
    row("long zeros then one", QString(10000, u'0') + u'1') << v(1) << no << v(1) << no << no << no;
    // The value must be refused before the accumulating number overflows; a wrapped result could
    // pass for a valid one.
    row("long nines", QString(10000, u'9')) << no << no << no << no << v(9999) << no;
    row("long hex", u'$' + QString(10000, u'0') + u'F') << v(15) << no << no << no << no << no;
}

void WholeNumberTextsTest::readings()
{
    QFETCH(QString, text);
    QFETCH(QVariant, typed);
    QFETCH(QVariant, shown);
    QFETCH(QVariant, digits);
    QFETCH(QVariant, dateYear);
    QFETCH(QVariant, sheetYear);
    QFETCH(QVariant, sheetMonth);

    using platform::NumberForm;
    qint32 value = 0;
    // The condition is evaluated before either branch, so value is read only after tryStrToInt()
    // has filled it.
    QCOMPARE(platform::tryStrToInt(text, value) ? QVariant(qint64(value)) : QVariant(), typed);
    QCOMPARE(answer(platform::readWholeNumber(text, NumberForm::Typed, kLargestInt32)), typed);

    QCOMPARE(answer(workbook::spreadsheetWholeNumber(text)), shown);
    QCOMPARE(answer(platform::readWholeNumber(text, NumberForm::Shown, kLargestShown)), shown);

    QCOMPARE(answer(platform::readWholeNumber(text, NumberForm::Digits, kLargestInt32)), digits);

    // 15 June exists in every year, so whether the date is accepted depends on the text alone.
    QCOMPARE(yearOf(tools::dateOfText(QStringLiteral("15.06.") + text)), dateYear);
    // The date cell's own reading: the same dates, from 1901 on.
    const bool cellYear = dateYear.isValid() && dateYear.toLongLong() > 1900;
    // For "1899" and "1900" dateYear holds a year while this reading must give nothing.
    QCOMPARE(yearOf(workbook::spreadsheetDate(QStringLiteral("15.06.") + text)),
             cellYear ? dateYear : QVariant());
    QCOMPARE(yearOf(tools::monthOfDateText(QStringLiteral("15.06.") + text)), sheetYear);
    // The text now stands in the month's place, with a fixed valid year: "12" makes "15.12.2024"
    // and gives 12, while "00" and "13" name no month.
    QCOMPARE(
        monthOf(tools::monthOfDateText(QStringLiteral("15.") + text + QStringLiteral(".2024"))),
        sheetMonth);
}

TOLVIK_TEST_CLASS(WholeNumberTextsTest)
#include "test_WholeNumberTexts.moc"
