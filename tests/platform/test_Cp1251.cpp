// The code page 1251 table.
#include "TestMain.h"
#include "platform/Cp1251.h"

#include <QStringDecoder>
#include <QTest>

// Checks both conversions of platform/Cp1251.h. Decoding is compared byte by byte with Qt's own
// windows-1251 codec where Qt has one. Encoding is then tied to decoding by sending the 256 byte
// values there and back, and a data table covers ordinary letters as well as characters the code
// page has no byte for. The tests share no state, so their order does not matter.
class Cp1251Test : public QObject
{
    Q_OBJECT
private slots:
    void tableAgreesWithSystemCodec();
    void everyByteRoundTrips();
    void unrepresentableCharactersBecomeQuestionMarks_data();
    void unrepresentableCharactersBecomeQuestionMarks();
};

void Cp1251Test::tableAgreesWithSystemCodec()
{
    QStringDecoder system("windows-1251");
    if (!system.isValid())
        QSKIP("this Qt has no windows-1251 codec to compare with");
    for (int byte = 0; byte < 256; ++byte) {
        if (byte == 0x98)
            continue; // unassigned in the code page; ours keeps it as U+0098
        const char raw = char(byte);
        const QString expected = system.decode(QByteArrayView(&raw, 1));
        QCOMPARE(platform::fromCp1251(QByteArrayView(&raw, 1)), expected);
    }
    const char unassigned = char(0x98);
    QCOMPARE(platform::fromCp1251(QByteArrayView(&unassigned, 1)), QString(QChar(0x98)));
}

void Cp1251Test::everyByteRoundTrips()
{
    QByteArray all;
    for (int byte = 0; byte < 256; ++byte)
        all.append(char(byte));
    // Equality needs every byte to decode to a character of its own. That includes 0x98, which has
    // to come back from U+0098, and the zero byte, which must not end the text early.
    QCOMPARE(platform::toCp1251(platform::fromCp1251(all)), all);
}

void Cp1251Test::unrepresentableCharactersBecomeQuestionMarks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("cyrillic") << QStringLiteral("Квитанция №")
                              << QByteArray("\xCA\xE2\xE8\xF2\xE0\xED\xF6\xE8\xFF \xB9");
    QTest::newRow("ukrainian") << QStringLiteral("єЄіїґ") << QByteArray("\xBA\xAA\xB3\xBF\xB4");
    QTest::newRow("cjk") << QStringLiteral("a中b") << QByteArray("a?b");
    // The emoji is a surrogate pair, so four UTF-16 units go in and three bytes come out.
    QTest::newRow("emoji is one character") << QStringLiteral("x😀y") << QByteArray("x?y");
    QTest::newRow("combining mark") << QStringLiteral("e\u0301") << QByteArray("e?");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?");
}

void Cp1251Test::unrepresentableCharactersBecomeQuestionMarks()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(platform::toCp1251(text), bytes);
}

TOLVIK_TEST_CLASS(Cp1251Test)
#include "test_Cp1251.moc"
