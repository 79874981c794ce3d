// Date and number texts.
#include "TestMain.h"
#include "TextFormats.h"

#include <QLocale>
#include <QTest>

class TextFormatsTest : public QObject
{
    Q_OBJECT
private slots:
    void dateTextIsAlwaysDayMonthYear();
    void timeTextHasSeconds();
    void numberText_data();
    void numberText();
    void numberTextUsesSystemDecimalSeparator();
};

void TextFormatsTest::dateTextIsAlwaysDayMonthYear()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(platform::DateText(QDate(2009, 3, 5)), QStringLiteral("05.03.2009"));
    QCOMPARE(platform::DateText(QDate(2010, 12, 31)), QStringLiteral("31.12.2010"));
    QLocale::setDefault(QLocale::c());
}

void TextFormatsTest::timeTextHasSeconds()
{
    const QString text = platform::TimeText(QTime(9, 7, 3));
    QVERIFY2(text.contains(QStringLiteral("07")) && text.contains(QStringLiteral("03")),
             qPrintable(text));
}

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
    QTest::newRow("sixteen digits") << 1234567890123456.0 << "1.23456789012346E15";
    QTest::newRow("small") << 0.00001 << "0.00001";
    QTest::newRow("very small") << 0.0000015 << "1.5E-6";
    QTest::newRow("smallest average") << 1.0 / 65534 << "0.0000152592547379986";
}

void TextFormatsTest::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(platform::NumberText(value), text);
}

void TextFormatsTest::numberTextUsesSystemDecimalSeparator()
{
    const QString separator = QLocale::system().decimalPoint();
    QCOMPARE(platform::NumberText(2.5), QStringLiteral("2") + separator + QStringLiteral("5"));
}

TOLVIK_TEST_CLASS(TextFormatsTest)
#include "test_TextFormats.moc"
