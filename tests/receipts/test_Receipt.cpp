// The receipt's runs, fonts, indents and lines on a surface with fixed metrics, and the mark
// that printing leaves on the ticket.
#include "AnsweringPrintDialog.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "receipts/FixedMetricSurface.h"
#include "receipts/PrinterTextChannel.h"
#include "receipts/Receipt.h"
#include "register/TicketBook.h"

#include <QTest>

using namespace tickets;
using receipts::FixedMetricSurface;
using testsupport::AnsweringPrintDialog;

namespace {

QString spaces(int count)
{
    return QString(count, u' ');
}

// Turns a run's font into a word, so expected receipts can be written as plain text. QFont
// equality decides, and the first match wins: if two of the five standard fonts were equal, both
// would be reported under the name listed earlier. A font outside the set gives "unknown font",
// which makes the comparison fail with a readable line.
QString fontName(const QFont &font)
{
    const receipts::ReceiptFonts fonts = receipts::standardReceiptFonts();
    // The entries point into the local fonts above, so that object has to live as long as this
    // array is used.
    const std::pair<const QFont *, const char *> names[] = {
        {&fonts.title, "title"},     {&fonts.date, "date"},   {&fonts.header, "header"},
        {&fonts.caption, "caption"}, {&fonts.value, "value"},
    };
    for (const auto &[known, name] : names) {
        if (font == *known)
            return QString::fromLatin1(name);
    }
    return QStringLiteral("unknown font");
}

// The drawn runs, one entry per line: "page/y: x font 'text' | x font 'text'".
QStringList linesOf(const QList<FixedMetricSurface::Drawn> &drawn)
{
    // Neighbouring runs with the same page and y are joined in drawing order. Nothing is sorted,
    // so a run drawn at an earlier y after another line was begun gets an entry of its own, and a
    // wrong drawing order shows up in the result.
    QStringList lines;
    QString current;
    // Page -1 stands for "no line begun yet": the first run cannot match it and so opens a line.
    int page = -1;
    int y = -1;
    for (const FixedMetricSurface::Drawn &d : drawn) {
        const QString run = QStringLiteral("%1 %2 '%3'").arg(d.x).arg(fontName(d.font), d.text);
        if (d.page == page && d.y == y) {
            current += QStringLiteral(" | ") + run;
            continue;
        }
        // Without this check the first run would push an empty line in front of the real ones.
        if (page >= 0)
            lines << current;
        page = d.page;
        y = d.y;
        current = QStringLiteral("%1/%2: ").arg(page).arg(y) + run;
    }
    // The last line has no following run to push it, so it is added here; with nothing drawn the
    // list stays empty.
    if (page >= 0)
        lines << current;
    return lines;
}

// The value run of a caption line starts where the caption, 12 px a character, ends.
QString fieldLine(int y, const QString &caption, const QString &value)
{
    // For example, 37 spaces and "Ф.И.О.: " make 45 characters, so the value is expected at x =
    // 540. An empty value still gives a run, written as value ''. The chained arg calls replace
    // one marker at a time, so a caption containing something like "%3" would be filled in by the
    // next call.
    return QStringLiteral("1/%1: 0 caption '%2' | %3 value '%4'")
        .arg(y)
        .arg(caption)
        .arg(caption.size() * 12)
        .arg(value);
}

// Fills one row with the cells the expected receipts below are written from. The ticket number is
// "12" whichever row is filled, and the receipt mark is left alone, so a test that needs a mark
// sets it itself.
void fillTicket(TicketContents &reg, int row)
{
    TicketTable &t = reg.table;
    t.setCell(colTicketNo, row, QStringLiteral("12"));
    t.setCell(colClientName, row, QStringLiteral("Иванов И.И."));
    t.setCell(colClientPhone, row, QStringLiteral("89001234567"));
    t.setCell(colPhoneModel, row, QStringLiteral("Nokia 3310"));
    t.setCell(colImei, row, QStringLiteral("351234567890123"));
    t.setCell(colBatteryNo, row, QStringLiteral("BL-5C"));
    t.setCell(colFault, row, QStringLiteral("Не включается"));
    t.setCell(colIntakeDate, row, QStringLiteral("05.03.2009"));
    t.setCell(colEstimatedPrice, row, QStringLiteral("500"));
    t.setCell(colStatus, row, QStringLiteral("-"));
    t.setCell(colKit, row, QStringLiteral("Т;К;З;"));
}

// Writes the receipt of one row and returns its lines. The default 3000 px leaves room for the
// longest line expected here, the 130 dashes of 12 px (1560 px), so nothing wraps unless a test
// passes a smaller width.
QStringList printOnFixedSurface(const TicketContents &reg, int row, int width = 3000)
{
    FixedMetricSurface surface(width, 20000);
    receipts::PrinterTextChannel channel(surface);
    receipts::writeReceipt(channel, reg, row, receipts::standardReceiptFonts());
    // A job that was not begun once, ended and kept to a single page comes back as one sentence in
    // place of the lines, so the caller's comparison fails and names the reason.
    if (!surface.ended || surface.aborted || surface.page != 1 || surface.beginCount != 1)
        return {QStringLiteral("job not printed as one page")};
    return linesOf(surface.drawn);
}

// The lines from "Ф.И.О.:" to the dashes of a receipt whose field lines start at y.
QStringList fieldLines(int y, const QString &client, const QString &model, const QString &imei,
                       const QString &battery, const QString &kitRuns, const QString &fault)
{
    // With y = 172 the four fields stand at 172, 198, 224 and 250, the kit at 276, the fault at
    // 302, the signature at 328 and the dashes at 172 + 182 + 24 = 378.
    const int step = 26; // 12 pt: a 24 px cell, 2 px between lines
    const QString kitCaption = spaces(25) + QStringLiteral("Комплектность: ");
    QString kitLine = QStringLiteral("1/%1: 0 caption '%2'").arg(y + 4 * step).arg(kitCaption);
    // An empty kit adds no run after its caption, unlike the other fields, where an empty cell
    // still draws an empty value run.
    if (!kitRuns.isEmpty())
        kitLine += QStringLiteral(" | ") + kitRuns;
    return {
        fieldLine(y, spaces(37) + QStringLiteral("Ф.И.О.: "), client),
        fieldLine(y + step, spaces(21) + QStringLiteral("Модель телефона: "), model),
        fieldLine(y + 2 * step, spaces(44) + QStringLiteral("IMEI: "), imei),
        fieldLine(y + 3 * step, spaces(40) + QStringLiteral("№ АКБ: "), battery),
        kitLine,
        fieldLine(y + 5 * step, spaces(9) + QStringLiteral("Заявленая неисправность: "), fault),
        QStringLiteral("1/%1: 0 caption '%2'")
            .arg(y + 6 * step)
            .arg(spaces(34) + QStringLiteral("Подпись мастера") + QString(12, u'_')),
        // After the signature an empty line of the caption font's cell, 24 px.
        QStringLiteral("1/%1: 0 value '%2'").arg(y + 7 * step + 24).arg(QString(130, u'-')),
    };
}

// The three words in the order they are printed. Each starts where the one before ends: 480 + 9 *
// 12 = 588, then 588 + 13 * 12 = 744.
const QString kAllKitWords = QStringLiteral(
    "480 value 'телефон; ' | 588 value 'аккумулятор; ' | 744 value 'зарядное устройство; '");

} // namespace

// Qt Test runs the private slots in the order they are declared and, before a test, calls the slot
// of the same name ending in _data to get its rows. Renaming one of a pair without the other
// leaves the test without its data.
class ReceiptTest : public QObject
{
    Q_OBJECT

private slots:
    void wholeReceipt();
    void headerLines_data();
    void headerLines();
    void kitWords_data();
    void kitWords();
    void rowWithOnlyATicketNumber();
    void longFaultWrapsToTheLeftEdge();
    void printing_data();
    void printing();
};

// Title 20 pt: a 40 px cell, so the opening empty line ends at 40 and the title line is 42 high.
// Header 14 pt: lines of 30.
void ReceiptTest::wholeReceipt()
{
    TicketContents reg;
    // Only row 3 is filled; rows 1 and 2 stay as they were, so a receipt made from the wrong row
    // would not match.
    fillTicket(reg, 3);
    reg.vars.ReceiptFirm = QStringLiteral("ООО «Толвик»");
    reg.vars.ReceiptMaster = QStringLiteral("Мастер Петров");
    reg.vars.ReceiptContacts = QStringLiteral("тел. 555-12-34");

    // 32 spaces and 13 characters make 45, at 20 px each, so the date run is expected at x = 900
    // on the same line.
    const QString title = spaces(32) + QStringLiteral("Квитанция №12");
    QStringList expected = {
        QStringLiteral("1/40: 0 title '%1' | %2 date ' от 05.03.2009г.'")
            .arg(title)
            .arg(title.size() * 20),
        QStringLiteral("1/82: 0 header '%1ООО «Толвик»'").arg(spaces(53)),
        QStringLiteral("1/112: 0 header '%1Мастер Петров'").arg(spaces(53)),
        QStringLiteral("1/142: 0 header '%1тел. 555-12-34'").arg(spaces(53)),
    };
    // Three header lines of 30 px below y = 82 put the first field at 172.
    expected += fieldLines(172, QStringLiteral("Иванов И.И."), QStringLiteral("Nokia 3310"),
                           QStringLiteral("351234567890123"), QStringLiteral("BL-5C"), kAllKitWords,
                           QStringLiteral("Не включается"));
    QCOMPARE(printOnFixedSurface(reg, 3), expected);
}

void ReceiptTest::headerLines_data()
{
    QTest::addColumn<QString>("firm");
    QTest::addColumn<QString>("master");
    QTest::addColumn<QString>("contacts");
    QTest::addColumn<QStringList>("headerTexts");

    QTest::newRow("none") << QString() << QString() << QString() << QStringList();
    QTest::newRow("master only, no blank line for the firm")
        << QString() << QStringLiteral("Петров") << QString() << QStringList {"Петров"};
    QTest::newRow("firm and contacts") << QStringLiteral("Фирма") << QString()
                                       << QStringLiteral("555") << QStringList {"Фирма", "555"};
    QTest::newRow("a space is not empty")
        << QStringLiteral(" ") << QString() << QString() << QStringList {" "};
}

void ReceiptTest::headerLines()
{
    QFETCH(QString, firm);
    QFETCH(QString, master);
    QFETCH(QString, contacts);
    QFETCH(QStringList, headerTexts);

    TicketContents reg;
    fillTicket(reg, 1);
    reg.vars.ReceiptFirm = firm;
    reg.vars.ReceiptMaster = master;
    reg.vars.ReceiptContacts = contacts;
    const QStringList lines = printOnFixedSurface(reg, 1);

    QStringList expected;
    // The first header line is expected right below the title. Each text that is there moves the
    // rest down by 30 px, and one that is missing takes no space: with firm and contacts the lines
    // stand at 82 and 112 and the fields begin at 142.
    int y = 82;
    for (const QString &text : headerTexts) {
        expected << QStringLiteral("1/%1: 0 header '%2%3'").arg(y).arg(spaces(53), text);
        y += 30;
    }
    QCOMPARE(lines.mid(1, expected.size()), expected);
    QCOMPARE(lines.mid(1 + expected.size()),
             fieldLines(y, QStringLiteral("Иванов И.И."), QStringLiteral("Nokia 3310"),
                        QStringLiteral("351234567890123"), QStringLiteral("BL-5C"), kAllKitWords,
                        QStringLiteral("Не включается")));
}

void ReceiptTest::kitWords_data()
{
    QTest::addColumn<QString>("kit");
    QTest::addColumn<QString>("kitRuns");

    // Caption of 40 characters: the words start at 480.
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("as the new-ticket dialog stores it") << QStringLiteral("Т;К;З;") << kAllKitWords;
    // The words come out once each and in the printed order, however the letters are arranged or
    // repeated in the cell.
    QTest::newRow("any order, repeated") << QStringLiteral("ЗЗКТКТ") << kAllKitWords;
    QTest::newRow("phone only") << QStringLiteral("Т;") << QStringLiteral("480 value 'телефон; '");
    QTest::newRow("battery and charger")
        << QStringLiteral("К;З;")
        << QStringLiteral("480 value 'аккумулятор; ' | 636 value 'зарядное устройство; '");
    // Only the capitals Т and З count here; the small "к" in "Зарядка" does not bring in the
    // battery.
    QTest::newRow("capitals inside free text")
        << QStringLiteral("Телефон, Зарядка")
        << QStringLiteral("480 value 'телефон; ' | 588 value 'зарядное устройство; '");
    QTest::newRow("lower-case letters") << QStringLiteral("ткз") << QString();
    QTest::newRow("Latin look-alikes") << QStringLiteral("TKZ3") << QString();
}

void ReceiptTest::kitWords()
{
    QFETCH(QString, kit);
    QFETCH(QString, kitRuns);

    TicketContents reg;
    fillTicket(reg, 1);
    // Set after fillTicket, which has already stored a full kit in this cell.
    reg.table.setCell(colKit, 1, kit);
    const QStringList lines = printOnFixedSurface(reg, 1);
    // The header texts are not set in this test, so the fields follow the title directly at y =
    // 82.
    const QStringList expected
        = fieldLines(82, QStringLiteral("Иванов И.И."), QStringLiteral("Nokia 3310"),
                     QStringLiteral("351234567890123"), QStringLiteral("BL-5C"), kitRuns,
                     QStringLiteral("Не включается"));
    QCOMPARE(lines.mid(1), expected);
}

void ReceiptTest::rowWithOnlyATicketNumber()
{
    TicketContents reg;
    reg.table.setCell(colTicketNo, 1, QStringLiteral("5"));
    // With a one-digit number the title is 44 characters long, so the date run moves to x = 880.
    // Its fixed words are printed even though the date cell is empty.
    const QString title = spaces(32) + QStringLiteral("Квитанция №5");
    QStringList expected = {
        QStringLiteral("1/40: 0 title '%1' | %2 date ' от г.'").arg(title).arg(title.size() * 20)};
    expected += fieldLines(82, {}, {}, {}, {}, {}, {});
    QCOMPARE(printOnFixedSurface(reg, 1), expected);
}

void ReceiptTest::longFaultWrapsToTheLeftEdge()
{
    TicketContents reg;
    fillTicket(reg, 1);
    reg.table.setCell(colKit, 1, QString());
    // The caption takes 34 characters of 12 px; 1192 px are left, room for 99 value characters.
    const QString fault
        = QStringLiteral("Не включается после падения в воду; ").repeated(4).left(120);
    // 99 characters take 1188 of the 1192 px and a hundredth would need 1200. The cut falls right
    // after the third "падения", and the space behind it opens the next line with the other 20
    // characters.
    reg.table.setCell(colFault, 1, fault);
    const QStringList lines = printOnFixedSurface(reg, 1, 1600);

    const int faultY = 82 + 5 * 26;
    const QString caption = spaces(9) + QStringLiteral("Заявленая неисправность: ");
    // Index 6 is the fault: the title is 0 and the client, model, IMEI, battery and kit are 1 to
    // 5. Its rest goes to y = 238 and pushes the signature to 264.
    QCOMPARE(lines.at(6), fieldLine(faultY, caption, fault.left(99)));
    QCOMPARE(lines.at(7), QStringLiteral("1/%1: 0 value '%2'").arg(faultY + 26).arg(fault.mid(99)));
    QVERIFY(lines.at(8).startsWith(QStringLiteral("1/%1: 0 caption '").arg(faultY + 52)));
}

void ReceiptTest::printing_data()
{
    using Failure = FixedMetricSurface::Failure;
    using Outcome = AnsweringPrintDialog::Outcome;
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("markBefore");
    QTest::addColumn<receipts::PrintResult>("result");
    QTest::addColumn<QString>("markAfter");

    const QString none;
    const QString minus = QStringLiteral("-");
    const QString plus = QStringLiteral("+");
    QTest::newRow("printed") << Outcome::Chosen << Failure::None << none
                             << receipts::PrintResult::Printed << plus;
    QTest::newRow("printed over -")
        << Outcome::Chosen << Failure::None << minus << receipts::PrintResult::Printed << plus;
    QTest::newRow("printed again")
        << Outcome::Chosen << Failure::None << plus << receipts::PrintResult::Printed << plus;
    // A cancelled dialog and a failed job both leave the mark as it was; they differ in the
    // result, and below only the failure is expected to show a message.
    QTest::newRow("dialog cancelled") << Outcome::Cancelled << Failure::None << minus
                                      << receipts::PrintResult::Cancelled << minus;
    QTest::newRow("no printer set up")
        << Outcome::NoPrinter << Failure::None << none << receipts::PrintResult::Failed << none;
    QTest::newRow("printer cannot be opened")
        << Outcome::Chosen << Failure::AtBegin << minus << receipts::PrintResult::Failed << minus;
    QTest::newRow("job not handed over")
        << Outcome::Chosen << Failure::AtEnd << none << receipts::PrintResult::Failed << none;
}

// Printing itself changes no ticket, whatever happens to the job; the intake receipt then
// marks its row "+" through the ticket book, once the job has been handed over, and leaves
// the register file as it was until the next save.
void ReceiptTest::printing()
{
    QFETCH(AnsweringPrintDialog::Outcome, outcome);
    QFETCH(FixedMetricSurface::Failure, failure);
    QFETCH(QString, markBefore);
    QFETCH(receipts::PrintResult, result);
    QFETCH(QString, markAfter);

    testsupport::WorkingFolder folder;
    TicketBook book;
    fillTicket(book.contents(), 1);
    // Row 2 is printed; row 1 holds the same cells and serves to show that no other row gets
    // marked.
    fillTicket(book.contents(), 2);
    book.vars().RecordCount = 2;
    book.table().setCell(colReceiptMark, 2, markBefore);
    QVERIFY(book.save());
    // The bytes are taken after the save, so any later difference in the file would come from
    // printing.
    const QByteArray fileBefore = testsupport::readFile(QStringLiteral("base.dat"));
    const RowCells before = book.table().rowCells(2);
    const RowCells otherRow = book.table().rowCells(1);

    AnsweringPrintDialog plain;
    plain.outcome = outcome;
    plain.failure = failure;
    // First the plain print, which must leave row 2 untouched even when it succeeds. The intake
    // print after it can therefore start from the same state.
    QCOMPARE(receipts::printReceipt(book.contents(), 2, receipts::standardReceiptFonts(), plain,
                                    nullptr),
             result);
    QCOMPARE(plain.runs, 1);
    QCOMPARE(book.table().rowCells(2), before);

    // The intake receipt: the mark is set after the job has ended, never while it runs.
    AnsweringPrintDialog intake;
    intake.outcome = outcome;
    intake.failure = failure;
    // Stays in place if the job never reaches its end, so it cannot be mistaken for a mark that
    // was read.
    QString markWhileClosing = QStringLiteral("(not closed)");
    intake.atEndJob = [&] {
        markWhileClosing = book.table().cell(colReceiptMark, 2);
    };
    testsupport::ModalAnswerer answerer;
    // The answer is arranged before the call because the message box opens while
    // printIntakeReceipt is running. In the other cases no box is expected, and unexpected() would
    // list one.
    if (result == receipts::PrintResult::Failed)
        answerer.pressInMessageBox(QStringLiteral("OK"));
    const bool printed
        = receipts::printIntakeReceipt(book, 2, receipts::standardReceiptFonts(), &intake, nullptr);
    QCOMPARE(printed, result == receipts::PrintResult::Printed);
    QVERIFY(answerer.allAnswered());
    QCOMPARE(answerer.unexpected(), QStringList());
    if (result == receipts::PrintResult::Failed)
        QCOMPARE(answerer.messageTexts(),
                 QStringList {QString::fromUtf16(receipts::kPrintFailureMessage)});
    // The expected row is the earlier one with a single cell changed, so a change to any other
    // cell fails the test too.
    RowCells expectedRow = before;
    expectedRow[colReceiptMark] = markAfter;
    QCOMPARE(book.table().rowCells(2), expectedRow);
    QCOMPARE(book.table().rowCells(1), otherRow);
    QCOMPARE(testsupport::readFile(QStringLiteral("base.dat")), fileBefore);
    // Without a chosen printer no surface is made at all, so there is no job to look at below.
    if (outcome != AnsweringPrintDialog::Outcome::Chosen) {
        QVERIFY(intake.surfaces.empty());
        return;
    }
    const FixedMetricSurface &surface = *intake.surfaces.front();
    QCOMPARE(surface.documentName, QStringLiteral("Квитанция №12"));
    QCOMPARE(surface.beginCount, 1);
    // Here ended means that the end of the job was reached, not that it succeeded: it is expected
    // to be true for a failure at the end as well.
    QCOMPARE(surface.ended, failure != FixedMetricSurface::Failure::AtBegin);
    // The mark seen at the end of the job must still be the old one. For "printed again" both are
    // "+", so that row cannot tell an early mark from a late one; "printed" and "printed over -"
    // can.
    if (surface.ended)
        QCOMPARE(markWhileClosing, markBefore);
    if (printed) {
        // Until now the mark was only in memory. Saving and reading the register through a second
        // book shows that it reaches the file.
        QVERIFY(book.save());
        TicketBook reread;
        QCOMPARE(reread.open(), RegisterFile::OpenResult::Opened);
        QCOMPARE(reread.table().cell(colReceiptMark, 2), markAfter);
    }
}

TOLVIK_TEST_CLASS(ReceiptTest)
#include "test_Receipt.moc"
