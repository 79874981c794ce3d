// Writing texts as code page 1251 bytes into a buffer of limited room.
#include "TestMain.h"
#include "platform/Cp1251.h"

#include <QTest>

// Checks platform::writeCp1251, which writes a text as bytes into a caller's buffer and returns
// how many it wrote. A row gives the text, the room and the expected bytes. The test body checks
// the count, the bytes and the untouched rest of a larger buffer, then compares with
// platform::toCp1251 where the room cut nothing off.
class Cp1251WritingTest : public QObject
{
    Q_OBJECT
private slots:
    void writesBytesWithinRoom_data();
    void writesBytesWithinRoom();
};

void Cp1251WritingTest::writesBytesWithinRoom_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("room");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << "Nokia 6300" << 50 << QByteArray("Nokia 6300");
    QTest::newRow("main Cyrillic block")
        << "Привет" << 50 << QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2");
    QTest::newRow("outside the main block")
        << "ёЁ№«»€" << 50 << QByteArray("\xB8\xA8\xB9\xAB\xBB\x88");
    QTest::newRow("no byte for it") << "a中b" << 50 << QByteArray("a?b");
    QTest::newRow("surrogate pair is one character") << "a😀b" << 50 << QByteArray("a?b");
    // The x keeps the two halves apart: side by side, 0xD800 and 0xDC00 would form one valid pair
    // and give a single question mark.
    QTest::newRow("lone surrogates")
        << QString(QChar(0xD800)) + u'x' + QChar(0xDC00) << 50 << QByteArray("?x?");
    QTest::newRow("cut to the room") << "абвгд" << 3 << QByteArray("\xE0\xE1\xE2");
    // Room counts bytes, not UTF-16 units: a, b and one question mark for the pair fill the three,
    // and c is dropped.
    QTest::newRow("surrogate pair at the end of the room") << "ab😀c" << 3 << QByteArray("ab?");
    QTest::newRow("no room") << "abc" << 0 << QByteArray();
    QTest::newRow("empty") << "" << 50 << QByteArray();
}

void Cp1251WritingTest::writesBytesWithinRoom()
{
    QFETCH(QString, text);
    QFETCH(int, room);
    QFETCH(QByteArray, bytes);
    // The bytes after what is written belong to the caller and stay as they were.
    QByteArray buffer(64, '\x55');
    // The buffer is larger than the largest room, 50, so a write past the room lands in the filler
    // and shows up below.
    const qsizetype written = platform::writeCp1251(text, buffer.data(), room);
    QCOMPARE(written, bytes.size());
    QCOMPARE(buffer.left(written), bytes);
    QCOMPARE(buffer.mid(written), QByteArray(64 - written, '\x55'));
    // A character takes one or two UTF-16 units but one byte, so room for size() units cuts
    // nothing. "ab😀c" has size 5 and room 3, so it is left out.
    if (room >= text.size())
        QCOMPARE(platform::toCp1251(text), bytes);
}

TOLVIK_TEST_CLASS(Cp1251WritingTest)
#include "test_Cp1251Writing.moc"
