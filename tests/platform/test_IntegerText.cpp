// Whole-number reading of typed texts.
#include "TestMain.h"
#include "platform/IntegerText.h"

#include <QTest>

// Checks platform::StrToInt, which reads a typed text as a 32-bit whole number or throws
// platform::ConversionError. One table pairs accepted texts with their values; the other lists
// texts that must be refused with a message quoting them. Together they fix the grammar: optional
// leading spaces, one optional sign, then decimal digits, or hex digits after $, x, X, 0x or 0X,
// and nothing after the digits.
class IntegerTextTest : public QObject
{
    Q_OBJECT
private slots:
    void readsWholeNumbers_data();
    void readsWholeNumbers();
    void refusesOtherTexts_data();
    void refusesOtherTexts();
};

void IntegerTextTest::readsWholeNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "150" << 150;
    QTest::newRow("leading zeros are decimal") << "0009" << 9;
    QTest::newRow("leading spaces") << "   42" << 42;
    QTest::newRow("plus") << "+7" << 7;
    QTest::newRow("minus") << "-250" << -250;
    QTest::newRow("spaces then sign") << "  -3" << -3;
    QTest::newRow("largest") << "2147483647" << 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so the minus sign would be
    // applied to a wider type.
    QTest::newRow("smallest") << "-2147483648" << int(-2147483647 - 1);
    QTest::newRow("dollar hex") << "$FF" << 255;
    QTest::newRow("x hex") << "x1f" << 31;
    QTest::newRow("X hex") << "X10" << 16;
    QTest::newRow("0x hex") << "0x7FFFFFFF" << 2147483647;
    QTest::newRow("0X hex") << "0XaB" << 171;
    // Hex digits give the bits of the result, not its size: eight F digits set all 32 bits, which
    // is -1 as a signed int. In decimal the same value, 4294967295, would be out of range.
    QTest::newRow("hex pattern is 32-bit") << "$FFFFFFFF" << -1;
    QTest::newRow("hex sign bit") << "$80000000" << int(-2147483647 - 1);
    // The sign is applied after the hex digits are read: $10 is 16, then negated.
    QTest::newRow("negative hex") << "-$10" << -16;
    // Nine digits pass here because leading zeros add nothing. The refused "$100000000" has nine
    // as well, but its value needs 33 bits.
    QTest::newRow("hex leading zeros") << "$000000001" << 1;
}

void IntegerTextTest::readsWholeNumbers()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(platform::StrToInt(text), value);
}

void IntegerTextTest::refusesOtherTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("space") << " ";
    QTest::newRow("trailing space") << "100 ";
    QTest::newRow("currency word") << "100 грн";
    QTest::newRow("sign alone") << "-";
    QTest::newRow("two signs") << "+-1";
    QTest::newRow("space after sign") << "- 1";
    QTest::newRow("decimal point") << "1.5";
    QTest::newRow("decimal comma") << "1,5";
    QTest::newRow("overflow") << "2147483648";
    QTest::newRow("underflow") << "-2147483649";
    QTest::newRow("hex without digits") << "$";
    QTest::newRow("0x without digits") << "0x";
    QTest::newRow("nine hex digits") << "$100000000";
    QTest::newRow("bad hex digit") << "$FG";
    QTest::newRow("tab before digits") << "\t5";
    QTest::newRow("letters") << "abc";
}

void IntegerTextTest::refusesOtherTexts()
{
    QFETCH(QString, text);
    try {
        platform::StrToInt(text);
        // Reached when StrToInt returns normally; without it a wrongly accepted text would pass
        // the test.
        QFAIL("no conversion error");
    } catch (const platform::ConversionError &error) {
        // The text is quoted exactly as typed, spaces included: "100 " gives "'100 ' is not a
        // valid integer value", and an empty text gives two quotes with nothing between.
        QCOMPARE(error.message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
}

TOLVIK_TEST_CLASS(IntegerTextTest)
#include "test_IntegerText.moc"
