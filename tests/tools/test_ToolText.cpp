// What the reports show of a text: control characters as \xHH, everything else as it is,
// at the edges of each control range.
#include "TestMain.h"
#include "tools/ToolText.h"

#include <QTest>

// Feeds short texts to tools::visibleText and compares what comes back with the expected spelling,
// one data row per text. The rows sit on both sides of each edge: U+001F is escaped and the space
// after it kept, the tilde is kept and DEL escaped, U+009F is escaped and U+00A0 kept. Qt Test
// calls the _data slot first and then the test slot once for each row.
class ToolTextTest : public QObject
{
    Q_OBJECT

private slots:
    void controlCharactersBecomeEscapes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("NUL") << QString(QChar(0)) << QStringLiteral("\\x00");
        QTest::newRow("last C0") << QStringLiteral("\x1f") << QStringLiteral("\\x1f");
        QTest::newRow("space") << QStringLiteral(" ") << QStringLiteral(" ");
        QTest::newRow("tilde") << QStringLiteral("~") << QStringLiteral("~");
        QTest::newRow("DEL") << QStringLiteral("\x7f") << QStringLiteral("\\x7f");
        QTest::newRow("first C1") << QStringLiteral("\u0080") << QStringLiteral("\\x80");
        QTest::newRow("last C1") << QStringLiteral("\u009f") << QStringLiteral("\\x9f");
        QTest::newRow("no-break space") << QStringLiteral("\u00a0") << QStringLiteral("\u00a0");
        QTest::newRow("Cyrillic, quotes, backslash")
            << QStringLiteral("«Жми» a\\b") << QStringLiteral("«Жми» a\\b");
        // Tab, carriage return and line feed are escaped as well, so a text of several lines is
        // shown on one. Of the terminal sequence only the 0x1b changes; "[2J" stays readable.
        QTest::newRow("inside a text")
            << QStringLiteral("a\tb\r\nc\x1b[2J") << QStringLiteral("a\\x09b\\x0d\\x0ac\\x1b[2J");
    }

    void controlCharactersBecomeEscapes()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(tools::visibleText(text), shown);
    }
};

TOLVIK_TEST_CLASS(ToolTextTest)
#include "test_ToolText.moc"
