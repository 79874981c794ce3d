// Which texts become date and number cells in the workbook: only those that the cell shows
// as the very same text.
#include "TestMain.h"
#include "workbook/SpreadsheetRules.h"
#include "workbook/XlsxSheet.h"

#include <QTest>

// Checks how texts turn into workbook cells, and how the cells' formats get their style numbers.
// The first tests are table-driven: Qt Test runs each slot once for every row its _data partner
// adds, and a refused date or number is itself an expected outcome. The escaping tests compare
// exact UTF-8 bytes, including what becomes of broken UTF-16. The last two tests follow the
// numbering held in CellFormats, which changes as formats are first used, so the order of their
// calls is part of what they check.
class WorkbookCellsTest : public QObject
{
    Q_OBJECT

private slots:
    void dates_data()
    {
        // A null QDate in the second column means that the text must stay text.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("date") << QStringLiteral("05.03.2009") << QDate(2009, 3, 5);
        QTest::newRow("leap day") << QStringLiteral("29.02.2008") << QDate(2008, 2, 29);
        QTest::newRow("no such day") << QStringLiteral("29.02.2009") << QDate();
        QTest::newRow("one-digit day") << QStringLiteral("5.03.2009") << QDate();
        QTest::newRow("slashes") << QStringLiteral("05/03/2009") << QDate();
        QTest::newRow("trailing space") << QStringLiteral("05.03.2009 ") << QDate();
        // This one is a real calendar day, so it is refused for its range and not for its form.
        QTest::newRow("before spreadsheet dates") << QStringLiteral("01.01.1900") << QDate();
        QTest::newRow("month 13") << QStringLiteral("01.13.2009") << QDate();
    }

    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        // value_or turns "no date" into the null QDate of the table, so a single comparison serves
        // both accepted and refused texts.
        QCOMPARE(workbook::spreadsheetDate(text).value_or(QDate()), date);
    }

    void wholeNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        // The value is compared only where number is true; the 0.0 in the refused rows is a
        // filler.
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << QStringLiteral("300") << true << 300.0;
        QTest::newRow("zero") << QStringLiteral("0") << true << 0.0;
        QTest::newRow("negative") << QStringLiteral("-20") << true << -20.0;
        QTest::newRow("15 digits")
            << QStringLiteral("999999999999999") << true << 999999999999999.0;
        // The limit is on digits, not on what a double can hold: 1000000000000000 is still below
        // 2^53, about 9.007e15, and would be stored exactly.
        QTest::newRow("16 digits") << QStringLiteral("1000000000000000") << false << 0.0;
        // As a number this would be shown as 150 and lose its zero; "-0" and "+5" below would lose
        // their signs in the same way.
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
        const auto read = workbook::spreadsheetWholeNumber(text);
        QCOMPARE(read.has_value(), number);
        // A refused text leaves the optional empty, and an empty optional must not be
        // dereferenced.
        if (number)
            QCOMPARE(*read, value);
    }

    // A cell's text in the sheet's UTF-8: plain texts as QString::toUtf8 gives them, control
    // characters and what reads as an escape escaped.
    void cellTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("utf8");
        // Builds a string from raw UTF-16 units, which lets the rows below hold surrogates without
        // their partners. QString copies the units, so the list may end with the call.
        const auto units = [](std::initializer_list<char16_t> list) {
            return QString(reinterpret_cast<const QChar *>(std::data(list)),
                           qsizetype(list.size()));
        };
        QTest::newRow("ASCII") << QStringLiteral("Nokia 3310") << QByteArray("Nokia 3310");
        QTest::newRow("Cyrillic") << QStringLiteral("Иванов Ё.")
                                  << QStringLiteral("Иванов Ё.").toUtf8();
        QTest::newRow("three bytes")
            << QStringLiteral("№ 5 €") << QByteArray("\xE2\x84\x96 5 \xE2\x82\xAC");
        // The literal is split before "b" because b is a hexadecimal digit and would otherwise be
        // read as part of the \x80 escape.
        QTest::newRow("pair") << QStringLiteral("a😀b")
                              << QByteArray("a\xF0\x9F\x98\x80"
                                            "b");
        QTest::newRow("lone high surrogate") << units({u'a', 0xD83D, u'b'}) << QByteArray("a?b");
        QTest::newRow("lone low surrogate") << units({0xDE00, u'b'}) << QByteArray("?b");
        QTest::newRow("high surrogate last") << units({u'b', 0xD83D}) << QByteArray("b?");
        // The first 0xD83D has no partner and becomes "?", while the second pairs with 0xDE00 to
        // give U+1F600. Skipping two units after the first failure would lose that character.
        QTest::newRow("two high surrogates")
            << units({0xD83D, 0xD83D, 0xDE00}) << QByteArray("?\xF0\x9F\x98\x80");
        QTest::newRow("noncharacter") << units({0xFFFF}) << QByteArray("\xEF\xBF\xBF");
        // Character 1 becomes _x0001_, but the tab passes through unchanged.
        QTest::newRow("control") << QStringLiteral("a\x01"
                                                   "b\tc")
                                 << QByteArray("a_x0001_b\tc");
        // Only the first underscore is replaced, by _x005F_, and "x0041_" follows as it was.
        // Decoding then gives back the literal text _x0041_ and not the letter A.
        QTest::newRow("escape look-alike")
            << QStringLiteral("_x0041_") << QByteArray("_x005F_x0041_");
        QTest::newRow("underscore") << QStringLiteral("a_b") << QByteArray("a_b");
        QTest::newRow("empty") << QString() << QByteArray();
    }

    void cellTexts()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, utf8);
        QCOMPARE(workbook::cellText(text), utf8);
        // Texts without escapes must also match Qt's own encoder, the unpaired surrogates among
        // them. Rows with an underscore or character 1 are left out, since escaping may make them
        // differ.
        if (!text.contains(u'_') && !text.contains(u'\x01'))
            QCOMPARE(workbook::cellText(text), text.toUtf8());
    }

    // The buffer is reused: a shorter text after a longer one ends where it should.
    void cellTextBufferReused()
    {
        QByteArray buffer;
        // The result is copied into a QByteArray at once, before the next call writes over the
        // buffer. This text fills 29 bytes: 14 letters of two bytes each and a space.
        QCOMPARE(QByteArray(workbook::cellTextInto(u"Самсунг Галакси", buffer)),
                 QStringLiteral("Самсунг Галакси").toUtf8());
        const char *shorter = workbook::cellTextInto(u"LG", buffer);
        // The copy reads up to the first zero byte, so it equals "LG" only if a terminator follows
        // the two new bytes, in place of the rest of the 29 older ones.
        QCOMPARE(QByteArray(shorter), QByteArray("LG"));
        QCOMPARE(buffer.size(), 2);
    }

    // The styles list the formats in the order cells first used them, each under the number
    // the cells name it by; the header and the texts share one number format, "@".
    void stylesInOrderOfUse()
    {
        workbook::CellFormats formats;
        // Asking for a style is what numbers it here, so these calls must keep their order.
        // Numbering starts at 1 because entry 0 of cellXfs is the plain default.
        QCOMPARE(formats.styleOf(formats.header), 1);
        QCOMPARE(formats.styleOf(formats.whole), 2);
        QCOMPARE(formats.styleOf(formats.text), 3);
        QCOMPARE(formats.styleOf(formats.whole), 2);
        const QByteArray styles = formats.stylesXml();
        // Three formats were used but only two codes are listed: header and text share id 164, and
        // whole takes 165.
        QVERIFY(styles.contains("<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"@\"/>"
                                "<numFmt numFmtId=\"165\" formatCode=\"0\"/></numFmts>"));
        // Four entries are the default and the three used formats, in the order 1, 2, 3. Header
        // and text have the same number format and still need separate entries, because only the
        // header uses font 1.
        QVERIFY(styles.contains(
            "<cellXfs count=\"4\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" "
            "xfId=\"0\"/><xf numFmtId=\"164\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
            "applyNumberFormat=\"1\" applyFont=\"1\"/><xf numFmtId=\"165\" fontId=\"0\" "
            "fillId=\"0\" "
            "borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/><xf numFmtId=\"164\" fontId=\"0\" "
            "fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/></cellXfs>"));
        QVERIFY(styles.contains("<fonts count=\"2\">"));
        // Formats no cell used are not listed.
        QVERIFY(!styles.contains("DD.MM.YYYY"));
        QVERIFY(!styles.contains("0.00"));
    }

    // A row's cells take their styles' numbers once the row is complete: when the sheet's
    // next row begins, or for a sheet's last row when the sheets are completed in order.
    void stylesNumberedAsRowsComplete()
    {
        // Both sheets number their styles through this one object, so the order in which their
        // rows complete decides the numbers.
        workbook::CellFormats formats;
        workbook::XlsxSheet first(formats);
        workbook::XlsxSheet second(formats);
        first.writeHeader({QStringLiteral("Дата")});
        // Beginning row 1 completes the header's row, which gives the header number 1; the date
        // itself waits for its own row to complete.
        first.writeDate(1, 0, QDate(2009, 3, 5), formats.date);
        second.writeWhole(0, 0, 7);
        // This completes the second sheet's row 0, so whole takes number 2 ahead of the date,
        // although the date was written earlier.
        second.writeText(1, 0, u"Иванов");
        // Completing the first sheet numbers its waiting date 3, and completing the second then
        // numbers its text 4. Swapping these two calls would swap the two numbers.
        first.complete();
        second.complete();
        QCOMPARE(formats.styleOf(formats.header), 1);
        QCOMPARE(formats.styleOf(formats.whole), 2);
        QCOMPARE(formats.styleOf(formats.date), 3);
        QCOMPARE(formats.styleOf(formats.text), 4);
    }
};

TOLVIK_TEST_CLASS(WorkbookCellsTest)
#include "test_WorkbookCells.moc"
