// Date and number texts.
#include "LocaleUnderTest.h"
#include "TestMain.h"
#include "platform/TextFormats.h"

#include <QLocale>
#include <QTest>

#include <clocale>
#include <cstdio>

// Checks the date, time and number texts of platform/TextFormats.h. The expected numbers are
// written with a decimal point and passed through testsupport::inLocale, so one table serves
// different locales. Another test looks at the separator itself, and the last one makes sure that
// the C library really follows the locale under test, since the number checks would prove little
// otherwise.
class TextFormatsTest : public QObject
{
    Q_OBJECT
private slots:
    void dateTextIsAlwaysDayMonthYear();
    void timeTextHasSeconds();
    void numberText_data();
    void numberText();
    void numberTextUsesSystemDecimalSeparator();
    void runsInARealLocale();
};

void TextFormatsTest::dateTextIsAlwaysDayMonthYear()
{
    // A United States default would put the month first if DateText followed it. The expected text
    // for 5 March still starts with the day.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(platform::DateText(QDate(2009, 3, 5)), QStringLiteral("05.03.2009"));
    QCOMPARE(platform::DateText(QDate(2010, 12, 31)), QStringLiteral("31.12.2010"));
    QLocale::setDefault(QLocale::c());
}

void TextFormatsTest::timeTextHasSeconds()
{
    // Looks just for two-digit minutes and seconds. The form of the hour and the separators are
    // left open, so 9:07:03 and 09.07.03 would both pass.
    const QString text = platform::TimeText(QTime(9, 7, 3));
    QVERIFY2(text.contains(QStringLiteral("07")) && text.contains(QStringLiteral("03")),
             qPrintable(text));
}

// The rows fix the form: up to fifteen significant digits without padding zeros after the decimal
// separator, and an exponent when the whole part is longer than fifteen digits or the value is
// below 0.00001. The exponent has no plus sign and no leading zeros.
void TextFormatsTest::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("whole") << 1234567.0 << "1234567";
    QTest::newRow("negative whole") << -250.0 << "-250";
    QTest::newRow("a third of 100") << 100.0 / 3 << "33.3333333333333";
    QTest::newRow("two thirds") << 2.0 / 3 << "0.666666666666667";
    QTest::newRow("half") << 0.5 << "0.5";
    QTest::newRow("negative fraction") << -12.25 << "-12.25";
    QTest::newRow("fifteen digits") << 123456789012345.0 << "123456789012345";
    // Sixteen digits are one too many, so the value is rounded to 1.23456789012346 and gets an
    // exponent.
    QTest::newRow("sixteen digits") << 1234567890123456.0 << "1.23456789012346E15";
    QTest::newRow("small") << 0.00001 << "0.00001";
    QTest::newRow("very small") << 0.0000015 << "1.5E-6";
    QTest::newRow("smallest average") << 1.0 / 65534 << "0.0000152592547379986";
    QTest::newRow("hundred") << 100.0 << "100";
    QTest::newRow("with a zero inside") << 1505.0 << "1505";
    QTest::newRow("with a zero at the end") << 122060.0 << "122060";
    QTest::newRow("negative fifty") << -50.0 << "-50";
    // The sum as a double is about 0.30000000000000004; rounding to fifteen significant digits
    // removes the tail.
    QTest::newRow("one tenth plus two tenths") << 0.1 + 0.2 << "0.3";
    QTest::newRow("ten to the fifteenth") << 1e15 << "1E15";
    QTest::newRow("one millionth") << 1e-6 << "1E-6";
    QTest::newRow("negative small") << -0.0000015 << "-1.5E-6";
    // The product has fifteen digits, so it still prints whole, and it lies below 2 to the power
    // 53, so the double holds it exactly.
    QTest::newRow("largest whole sum") << 65534.0 * 2147483647.0 << "140733193322498";
    QTest::newRow("largest earning") << 65534.0 * 4294967295.0 << "281466386710530";
    QTest::newRow("largest whole sum, negative") << 65534.0 * -2147483648.0 << "-140733193388032";
}

void TextFormatsTest::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(platform::NumberText(value), testsupport::inLocale(text));
}

void TextFormatsTest::numberTextUsesSystemDecimalSeparator()
{
    const QString separator = testsupport::expectedDecimalSeparator();
    QCOMPARE(platform::DecimalSeparator(), separator);
    QCOMPARE(platform::NumberText(2.5), QStringLiteral("2") + separator + QStringLiteral("5"));
}

// The C library follows the locale the test runs in, as it does in the program: a locale
// that is not installed would leave it in "C" and hide every fault of locale-dependent text.
void TextFormatsTest::runsInARealLocale()
{
#ifdef _WIN32
    QSKIP("Qt sets no C library locale on Windows: the C library stays in C there");
#endif
    const QString name = testsupport::localeUnderTest();
    // With a null pointer setlocale only reports the current setting and changes nothing. The
    // start is compared, as the reported name may go on with an encoding such as ".UTF-8".
    QVERIFY2(QString::fromLatin1(std::setlocale(LC_NUMERIC, nullptr)).startsWith(name),
             qPrintable(QStringLiteral("LC_NUMERIC is %1, not %2; scripts/deps --test generates "
                                       "the locale")
                            .arg(QString::fromLatin1(std::setlocale(LC_NUMERIC, nullptr)), name)));
    char written[16];
    // The %f format takes its decimal separator from LC_NUMERIC, so printing 2.5 shows the locale
    // at work and not just its name.
    std::snprintf(written, sizeof written, "%.1f", 2.5);
    QCOMPARE(QString::fromLatin1(written),
             QStringLiteral("2") + testsupport::expectedDecimalSeparator() + QStringLiteral("5"));
}

TOLVIK_TEST_CLASS(TextFormatsTest)
#include "test_TextFormats.moc"
