// The printer text channel's layout rules on a surface with fixed metrics.
#include "TestMain.h"
#include "receipts/FixedMetricSurface.h"
#include "receipts/PrinterTextChannel.h"

#include <QTest>

using receipts::FixedMetricSurface;

namespace {

// Drives a PrinterTextChannel with short scripts and compares what reaches a FixedMetricSurface:
// each drawn part with its page, position and font, then the pen and the height of the current
// line. The fixed metrics make each expected coordinate simple arithmetic on the point size. The
// other tests cover the page size, which is read once at opening, and a printer that fails at the
// start, at a page break or at the end of the job. A channel has to be opened before text is
// written, while the font may be set earlier.
QFont fontOfPoints(int points)
{
    QFont font;
    font.setPointSize(points);
    return font;
}

// A script of channel operations: "F10" sets a 10-point font, "Wtext" writes the run "text",
// "E" ends the line.
void play(receipts::PrinterTextChannel &channel, const QStringList &script)
{
    // A step must not be empty, since front() needs a character. The argument may be: "W" alone
    // writes an empty run, which the layout rows use.
    for (const QString &step : script) {
        const QChar op = step.front();
        const QString argument = step.mid(1);
        if (op == u'F')
            channel.setFont(fontOfPoints(argument.toInt()));
        else if (op == u'W')
            channel.write(argument);
        else if (op == u'E')
            channel.lineEnd();
        else
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

QStringList described(const QList<FixedMetricSurface::Drawn> &drawn)
{
    QStringList lines;
    // The text is filled in last, so a percent sign in it cannot be taken for one of the earlier
    // placeholders.
    for (const FixedMetricSurface::Drawn &d : drawn)
        lines << QStringLiteral("p%1 %2,%3 %4pt '%5'")
                     .arg(d.page)
                     .arg(d.x)
                     .arg(d.y)
                     .arg(d.font.pointSize())
                     .arg(d.text);
    return lines;
}

} // namespace

class PrinterTextChannelTest : public QObject
{
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
    void readsThePageSizeOnceWhenOpened();
    void failingPrinterEndsTheJob_data();
    void failingPrinterEndsTheJob();
};

// 10 pt: 10 px a character, 20 px cell, 22 px line; 5 pt: 5 px, 10 px cell, 12 px line.
void PrinterTextChannelTest::layout_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("drawn");
    QTest::addColumn<QPoint>("pen");
    QTest::addColumn<int>("lineHeight");

    const int W = 100;
    const int H = 1000;
    QTest::newRow("run that fits") << W << H << QStringList {"F10", "Wabcd"}
                                   << QStringList {"p1 0,0 10pt 'abcd'"} << QPoint(40, 0) << 22;
    QTest::newRow("run that fills the line exactly")
        << W << H << QStringList {"F10", "Wabcdefghij"} << QStringList {"p1 0,0 10pt 'abcdefghij'"}
        << QPoint(100, 0) << 22;
    QTest::newRow("wraps once, inside a word")
        << W << H << QStringList {"F10", "Wabcdefghijklmno"}
        << QStringList {"p1 0,0 10pt 'abcdefghij'", "p1 0,22 10pt 'klmno'"} << QPoint(50, 22) << 22;
    QTest::newRow("wraps twice") << W << H << QStringList {"F10", "Wabcdefghij0123456789ABCDE"}
                                 << QStringList {"p1 0,0 10pt 'abcdefghij'",
                                                 "p1 0,22 10pt '0123456789'",
                                                 "p1 0,44 10pt 'ABCDE'"}
                                 << QPoint(50, 44) << 22;
    QTest::newRow("wraps after an earlier run, the line as high as its tallest part")
        << W << H << QStringList {"F5", "W12345678901234", "F10", "Wabcdef"}
        << QStringList {"p1 0,0 5pt '12345678901234'", "p1 70,0 10pt 'abc'", "p1 0,22 10pt 'def'"}
        << QPoint(30, 22) << 22;
    // 19 characters of 5 px end at x = 95, and the 5 px left cannot hold a 10 px character. The
    // empty part still counts for the height: the next line is at 22, where the 5 pt run alone
    // would give 12.
    QTest::newRow("nothing fits: an empty part, then the next line")
        << W << H << QStringList {"F5", "W1234567890123456789", "F10", "Wab"}
        << QStringList {"p1 0,0 5pt '1234567890123456789'", "p1 95,0 10pt ''", "p1 0,22 10pt 'ab'"}
        << QPoint(20, 22) << 22;
    // The second line holds only a 5 pt run, so the reported height falls back to 12: the tallest
    // part is tracked per line.
    QTest::newRow("mixed sizes share their top edge; tall first")
        << W << H << QStringList {"F10", "Wab", "F5", "Wcd", "E", "Wx"}
        << QStringList {"p1 0,0 10pt 'ab'", "p1 20,0 5pt 'cd'", "p1 0,22 5pt 'x'"} << QPoint(5, 22)
        << 12;
    QTest::newRow("mixed sizes share their top edge; small first")
        << W << H << QStringList {"F5", "Wcd", "F10", "Wab", "E", "Wx"}
        << QStringList {"p1 0,0 5pt 'cd'", "p1 10,0 10pt 'ab'", "p1 0,22 10pt 'x'"}
        << QPoint(10, 22) << 22;
    // An empty line adds the bare cell without the 2 px between lines: 20 for 10 pt, then 10 for 5
    // pt, so the text lands at y = 30.
    QTest::newRow("line end on an empty line moves by the current font's cell")
        << W << H << QStringList {"F10", "E", "F5", "E", "Wx"} << QStringList {"p1 0,30 5pt 'x'"}
        << QPoint(5, 30) << 12;
    QTest::newRow("a font set after the runs does not change the line's height")
        << W << H << QStringList {"F10", "Wa", "F5", "E", "Wx"}
        << QStringList {"p1 0,0 10pt 'a'", "p1 0,22 5pt 'x'"} << QPoint(5, 22) << 12;
    // A line with an empty run is not an empty line: it moves by 22, not by the 20 px cell.
    QTest::newRow("an empty run counts for the line height")
        << W << H << QStringList {"F10", "W", "E", "Wx"}
        << QStringList {"p1 0,0 10pt ''", "p1 0,22 10pt 'x'"} << QPoint(10, 22) << 22;
    // Page 200 high, lines of 22: after the 8th line y = 176 > 200 - 2 * 22.
    QTest::newRow("page break after the last line that leaves room for two more")
        << W << 200 << QStringList {"F10", "W1", "E",  "W2", "E",  "W3", "E",  "W4", "E",
                                    "W5",  "E",  "W6", "E",  "W7", "E",  "W8", "E",  "W9"}
        << QStringList {"p1 0,0 10pt '1'",   "p1 0,22 10pt '2'",  "p1 0,44 10pt '3'",
                        "p1 0,66 10pt '4'",  "p1 0,88 10pt '5'",  "p1 0,110 10pt '6'",
                        "p1 0,132 10pt '7'", "p1 0,154 10pt '8'", "p2 0,0 10pt '9'"}
        << QPoint(10, 0) << 22;
    // Empty lines of 20 against a limit of 200 - 0: y = 200 stays, y = 220 breaks.
    QTest::newRow("page break after empty lines")
        << W << 200
        << QStringList {"F10", "E", "E", "E", "E", "E", "E", "E", "E", "E", "E", "Wa", "E", "Wb"}
        << QStringList {"p1 0,200 10pt 'a'", "p2 0,0 10pt 'b'"} << QPoint(10, 0) << 22;
    // The limit is 70 - 2 * 22 = 26. The first wrap reaches y = 22 and stays on the page; the
    // second reaches 44 and goes to the top of page 2.
    QTest::newRow("a wrap can break the page")
        << W << 70 << QStringList {"F10", "Wabcdefghij0123456789ABCDE"}
        << QStringList {"p1 0,0 10pt 'abcdefghij'", "p1 0,22 10pt '0123456789'",
                        "p2 0,0 10pt 'ABCDE'"}
        << QPoint(50, 0) << 22;
    // At the left edge one character is taken even though 10 px exceed the width of 8. An empty
    // part here, as in the row where nothing fits, would repeat on each new line without using up
    // any text.
    QTest::newRow("a character wider than the line still goes out, one a line")
        << 8 << H << QStringList {"F10", "Wab"}
        << QStringList {"p1 0,0 10pt 'a'", "p1 0,22 10pt 'b'"} << QPoint(10, 22) << 22;
    // Tab and line feed each become one space of 10 px, so five characters put the pen at 50. The
    // line feed does not end the line; only lineEnd() and wrapping do.
    QTest::newRow("control characters are laid out as spaces")
        << W << H << QStringList {"F10", "Wa\tb\nc"} << QStringList {"p1 0,0 10pt 'a b c'"}
        << QPoint(50, 0) << 22;
}

void PrinterTextChannelTest::layout()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QStringList, script);
    QFETCH(QStringList, drawn);
    QFETCH(QPoint, pen);
    QFETCH(int, lineHeight);

    FixedMetricSurface surface(width, height);
    receipts::PrinterTextChannel channel(surface);
    channel.open(QStringLiteral("job"));
    play(channel, script);

    QCOMPARE(described(surface.drawn), drawn);
    // Pen and line height describe the line still being written, so they are read before close().
    QCOMPARE(channel.pen(), pen);
    QCOMPARE(channel.lineHeight(), lineHeight);
    channel.close();
    QVERIFY(surface.ended);
    QVERIFY(!surface.aborted);
}

void PrinterTextChannelTest::readsThePageSizeOnceWhenOpened()
{
    FixedMetricSurface surface(100, 1000);
    receipts::PrinterTextChannel channel(surface);
    channel.setFont(fontOfPoints(10));
    channel.open(QStringLiteral("Квитанция №7"));
    // Ten characters of 10 px fill the width of 100 seen at opening. Had the channel asked again
    // after the resize to 50, the run would be split into two parts of five.
    surface.resize(50, 1000);
    channel.write(QStringLiteral("abcdefghij"));
    channel.close();

    QCOMPARE(surface.documentName, QStringLiteral("Квитанция №7"));
    QCOMPARE(surface.sizeReads, 1);
    QCOMPARE(described(surface.drawn), QStringList {"p1 0,0 10pt 'abcdefghij'"});
}

void PrinterTextChannelTest::failingPrinterEndsTheJob_data()
{
    QTest::addColumn<FixedMetricSurface::Failure>("failure");
    QTest::addColumn<QStringList>("drawnTexts");
    QTest::addColumn<bool>("aborted");
    // A job that was not begun has nothing to abort, so the flag stays false here. It also stays
    // false when the end of the job fails, as the job has already been passed on by then; only a
    // failure between the two leaves a job to abort.
    QTest::newRow("printer cannot be opened")
        << FixedMetricSurface::Failure::AtBegin << QStringList() << false;
    QTest::newRow("new page fails")
        << FixedMetricSurface::Failure::AtNewPage << QStringList {"one"} << true;
    QTest::newRow("handing the job over fails")
        << FixedMetricSurface::Failure::AtEnd << QStringList {"one", "two"} << false;
}

void PrinterTextChannelTest::failingPrinterEndsTheJob()
{
    QFETCH(FixedMetricSurface::Failure, failure);
    QFETCH(QStringList, drawnTexts);
    QFETCH(bool, aborted);

    // The height of 30 is less than two lines of 22, so the limit is negative and the first line
    // end already asks for a new page.
    FixedMetricSurface surface(100, 30, failure);
    receipts::PrinterTextChannel channel(surface);
    channel.setFont(fontOfPoints(10));
    // The whole job sits in one block because each row throws at a different call: opening, the
    // line end or closing. The calls after the throwing one are skipped, which is why the drawn
    // texts differ by row.
    QVERIFY_THROWS_EXCEPTION(receipts::PrinterFailure, {
        channel.open(QStringLiteral("job"));
        channel.write(QStringLiteral("one"));
        channel.lineEnd(); // y = 22 > 30 - 44: a new page
        channel.write(QStringLiteral("two"));
        channel.close();
    });
    // Called in all three rows, so it must also cope with a job that did not begin or has already
    // ended, without setting the surface's aborted flag.
    channel.abandon();
    QVERIFY(!channel.isOpen());
    QCOMPARE(surface.aborted, aborted);
    QCOMPARE(surface.texts(), drawnTexts);
}

TOLVIK_TEST_CLASS(PrinterTextChannelTest)
#include "test_PrinterTextChannel.moc"
