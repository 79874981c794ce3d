// The ticket table as storage and as the grid's model.
#include "TestMain.h"
#include "platform/Cp1251.h"
#include "register/TicketTable.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <utility>
#include <vector>

using namespace tickets;

// Most tests write through one of the table's entry points and compare what it reads back with the
// plain texts. The table keeps its cells in a packed byte form, so the central helper, mismatch,
// checks reading and comparing on every cell, and Mirrored repeats each write on a simple list to
// compare against. Further tests cover the model seen by the grid, the room the packed rows take
// and the fields of a file record.
class TicketTableTest : public QObject
{
    Q_OBJECT
private slots:
    void cellsOutsideWrittenRowsAreEmpty();
    void setCellChangesExactlyOneCell();
    void headerRowIsTheHorizontalHeader();
    void modelContract();
    void textsAreComparedExactly_data();
    void textsAreComparedExactly();
    void everyWriteKeepsTheCells();
    void rewrittenRowsGiveTheirRoomBack();
    void recordFieldsAreReadAsTheFileHasThem();
};

namespace {

// Texts whose byte form differs from their text form: characters the code page lacks (the
// table keeps them; the file gets "?"), a real "?", a text longer than a field, one longer
// than a cell's packed form, and the code page's odd byte 0x98.
const QStringList &awkwardTexts()
{
    // Built once and handed out by reference. The 0xD800 is half of a surrogate pair standing
    // alone, which is no character by itself and still has to come back unchanged.
    static const QStringList texts = {
        QStringLiteral("Łódź"), QStringLiteral("😀 Иванов"),
        QStringLiteral("?ódź"), QString(QChar(0xD800)) + QStringLiteral("x"),
        QString(60, u'Ж'),      QString(300, u'q') + QStringLiteral("end"),
        QString(QChar(0x0098)), QStringLiteral("€ ёЁ №"),
    };
    return texts;
}

// The table against a plain list of its rows: every cell's text, emptiness and byte-form
// comparisons agree with the text, and no row after the list holds anything.
QString mismatch(const TicketTable &table, const std::vector<RowCells> &rows)
{
    // Reads three rows beyond the list, which must be empty. When the list reaches the last row of
    // the table, these lie outside it and must read as empty too.
    const int lastRow = int(rows.size()) + 3;
    QString reused; // every cell read into it in turn, as a scan reads them
    QString kept; // a copy of the cell read before, which the next read leaves alone
    QString keptText;
    for (int row = 1; row <= lastRow; ++row) {
        const RowCells expected = row <= int(rows.size()) ? rows[row - 1] : RowCells {};
        for (int c = 0; c < kColumnCount; ++c) {
            const QString &text = expected[c];
            const QString where = QStringLiteral("column %1, row %2").arg(c).arg(row);
            if (table.cell(c, row) != text || table.cellIsEmpty(c, row) != text.isEmpty())
                return where + QStringLiteral(": holds \"%1\"").arg(table.cell(c, row));
            // The prefix of one code unit can be half of a surrogate pair, as with the text that
            // begins with an emoji; it still counts as the beginning.
            if (!table.cellEquals(row, c, text) || !table.cellStartsWith(row, c, text)
                || !table.cellStartsWith(row, c, text.left(1)))
                return where + QStringLiteral(": does not match its own text");
            // For an empty cell this compares a single letter with nothing, which must fail as
            // well.
            if (table.cellEquals(row, c, text + u'я') || table.cellStartsWith(row, c, text + u'я'))
                return where + QStringLiteral(": matches a longer text");
            // The second condition is checked after the read. It fails if cellInto wrote into the
            // room that kept shares with the reused string instead of detaching from it.
            if (table.cellInto(c, row, reused) != text || kept != keptText)
                return where + QStringLiteral(": reads otherwise into a reused string");
            kept = reused; // shares the reused string's room
            // Built from pointer and length because a plain assignment would share the same room
            // and change along with it.
            keptText = QString(reused.constData(), reused.size()); // a copy of its own
            for (const DatePiece piece : {kDayPiece, kYearPiece, kMonthAndYearPiece}) {
                // The expected piece is cut from whatever the cell holds, date or not, so texts
                // too short for a date are compared too.
                const QStringView own = datePiece(QStringView(text), piece);
                if (!table.cellPieceEquals(row, c, piece, own)
                    || table.cellPieceEquals(row, c, piece, own.toString() + u'я'))
                    return where
                        + QStringLiteral(": its piece from %1 reads otherwise").arg(piece.from);
            }
            // What the text becomes after a trip through the file's code page. Where that differs
            // from the text, the table must not take one for the other: a "?" typed into a search
            // doesn't stand for a character the code page lacks.
            const QString questioned = platform::fromCp1251(platform::toCp1251(text));
            if (questioned != text
                && (table.cellEquals(row, c, questioned)
                    || table.cellStartsWith(row, c, questioned)))
                return where + QStringLiteral(": matches its form in the file");
        }
    }
    return {};
}

RowCells lettered(QChar letter)
{
    // For the letter Б the cells are "Б0", "Б1" and so on, so both a wrong row and a wrong column
    // show.
    RowCells cells;
    for (int c = 0; c < kColumnCount; ++c)
        cells[c] = QString(letter) + QString::number(c);
    return cells;
}

} // namespace

void TicketTableTest::cellsOutsideWrittenRowsAreEmpty()
{
    TicketTable table;
    table.setCell(colFault, 3, QStringLiteral("вода"));
    QCOMPARE(table.cell(colFault, 3), QStringLiteral("вода"));
    // A write to row 3 must not leave anything in its neighbours, nor in the other columns of the
    // same row.
    QCOMPARE(table.cell(colFault, 2), QString());
    QCOMPARE(table.cell(colFault, 4), QString());
    QCOMPARE(table.cell(colTicketNo, 3), QString());
    QCOMPARE(table.cell(colFault, kRowCount), QString());
    // Reading outside the table is allowed and gives the empty text, for rows and for columns.
    QCOMPARE(table.cell(colFault, 1000000), QString());
    QCOMPARE(table.cell(kColumnCount, 3), QString());
    // A write outside the table is dropped without effect. The row kMaxTickets still takes one,
    // kRowCount doesn't.
    table.setCell(colFault, kRowCount, QStringLiteral("outside"));
    QCOMPARE(table.cell(colFault, kRowCount), QString());
    table.setCell(colFault, kMaxTickets, QStringLiteral("last row"));
    QCOMPARE(table.cell(colFault, kMaxTickets), QStringLiteral("last row"));
}

void TicketTableTest::setCellChangesExactlyOneCell()
{
    TicketTable table;
    RowCells cells;
    // Gives every column a different text, so a cell that slipped into a neighbouring column would
    // show.
    for (int c = 0; c < kColumnCount; ++c)
        cells[c] = QString::number(c * 11);
    table.setRowCells(2, cells);
    // Attached only after the row is filled, so the one signal counted is that of setCell.
    QSignalSpy changed(&table, &QAbstractItemModel::dataChanged);
    table.setCell(colKit, 2, QStringLiteral(";АКБ"));
    QCOMPARE(changed.size(), 1);
    // Model rows count from 0 without the header row, so table row 2 is model row 1. Both corners
    // of the signal name the same cell, so a view refreshes no more than that.
    QCOMPARE(changed[0][0].toModelIndex(), table.index(1, colKit));
    QCOMPARE(changed[0][1].toModelIndex(), table.index(1, colKit));
    for (int c = 0; c < kColumnCount; ++c)
        QCOMPARE(table.cell(c, 2), c == colKit ? QStringLiteral(";АКБ") : cells[c]);
    QCOMPARE(table.data(table.index(1, colKit)).toString(), QStringLiteral(";АКБ"));
    table.clearRow(2);
    for (int c = 0; c < kColumnCount; ++c)
        QVERIFY(table.cell(c, 2).isEmpty());
}

void TicketTableTest::headerRowIsTheHorizontalHeader()
{
    TicketTable table;
    // Row 0 is written like any other row; headerData then reads its captions from there.
    for (int c = 0; c < kColumnCount; ++c)
        table.setCell(c, 0, QString::fromUtf16(kHeaderTexts[c]));
    QCOMPARE(table.headerData(colReturnDate, Qt::Horizontal).toString(),
             QStringLiteral("Дата возврата"));
    QCOMPARE(table.cell(colKit, 0), QStringLiteral("Коплект"));
    // The model reports its full height however few rows are written, and leaves the header row
    // out of the count.
    QCOMPARE(table.rowCount(), kMaxTickets);
    QCOMPARE(table.columnCount(), kColumnCount);
    // The grid can't edit cells in place; they change through the table's own write functions.
    QVERIFY(!(table.flags(table.index(0, 0)) & Qt::ItemIsEditable));
}

void TicketTableTest::modelContract()
{
    TicketTable table;
    // Listens to the model for as long as it lives and checks it at each signal, reporting
    // breaches as test failures. That is why the test compares nothing itself.
    QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The writes take the differing paths: a cell in a row that holds nothing yet, a second cell
    // in it, the header row, and a row being cleared.
    table.setCell(colClientName, 1, QStringLiteral("A"));
    table.setCell(colTicketNo, 1, QStringLiteral("1"));
    table.setCell(0, 0, QStringLiteral("№ кв."));
    table.clearRow(1);
}

void TicketTableTest::textsAreComparedExactly_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("startsWith");
    QTest::addColumn<bool>("equals");

    // 280 letters and five more make 285 characters, far longer than a file field's 50 bytes.
    const QString longCell = QString(280, u'д') + QStringLiteral("конец");
    QTest::newRow("a prefix") << "Иванов"
                              << "Ив" << true << false;
    QTest::newRow("the whole cell") << "Иванов"
                                    << "Иванов" << true << true;
    QTest::newRow("case differs") << "Иванов"
                                  << "ив" << false << false;
    QTest::newRow("longer than the cell") << "Ив"
                                          << "Иванов" << false << false;
    QTest::newRow("the empty text") << "Иванов"
                                    << "" << true << false;
    QTest::newRow("the empty text, an empty cell") << ""
                                                   << "" << true << true;
    // A text that can't be put into the code page must not shrink to nothing and so match an empty
    // cell.
    QTest::newRow("a text the code page lacks, an empty cell") << ""
                                                               << "😀" << false << false;
    QTest::newRow("a text with a character the code page lacks") << "Иванов"
                                                                 << "Ив😀" << false << false;
    QTest::newRow("the same text with its file form") << "Иванов"
                                                      << "Ив?" << false << false;
    // The cell keeps its own characters, so it is found by them and not by the question marks of
    // its file form.
    QTest::newRow("a cell the code page lacks, by itself") << "Łódź"
                                                           << "Łódź" << true << true;
    QTest::newRow("a cell the code page lacks, its prefix") << "Łódź"
                                                            << "Łó" << true << false;
    QTest::newRow("a cell the code page lacks, its file form") << "Łódź"
                                                               << "?ódź" << false << false;
    QTest::newRow("a question mark, not a character the code page lacks")
        << "?ódź"
        << "Łódź" << false << false;
    QTest::newRow("a question mark itself") << "?ódź"
                                            << "?ó" << true << false;
    QTest::newRow("a pair of surrogates") << "Ира 😀"
                                          << "Ира 😀" << true << true;
    // 0xD83D is the first half of the emoji's pair. Texts are compared by UTF-16 units, so the
    // half counts as a beginning, though not as the whole cell.
    QTest::newRow("half a pair of surrogates")
        << "Ира 😀" << QString("Ира ") + QChar(0xD83D) << true << false;
    QTest::newRow("a long cell") << longCell << longCell.left(270) << true << false;
    QTest::newRow("a long cell, whole") << longCell << longCell << true << true;
    // The first 279 characters agree and only the 280th differs, so a comparison that stopped
    // early would wrongly report a match.
    QTest::newRow("a long cell, one character off")
        << longCell << longCell.left(279) + u'ж' << false << false;
    // The code page assigns no character to this byte; the table has to carry it as U+0098.
    QTest::newRow("the code page's byte 0x98")
        << QString(QChar(0x98)) + "a" << QString(QChar(0x98)) << true << false;
}

// What the search compares: the table's answer on its bytes is the answer on the texts.
void TicketTableTest::textsAreComparedExactly()
{
    QFETCH(QString, cell);
    QFETCH(QString, text);
    QFETCH(bool, startsWith);
    QFETCH(bool, equals);
    TicketTable table;
    // Gives the row a filled cell before the one under test, so the comparison has to find its
    // column inside the row.
    table.setCell(colTicketNo, 1, QStringLiteral("1"));
    table.setCell(colClientName, 1, cell);
    QCOMPARE(table.cellStartsWith(1, colClientName, text), startsWith);
    QCOMPARE(table.cellEquals(1, colClientName, text), equals);
    // Row 2 holds nothing: only the empty text matches it.
    QCOMPARE(table.cellStartsWith(2, colClientName, text), text.isEmpty());
    QCOMPARE(table.cellEquals(2, colClientName, text), text.isEmpty());
}

namespace {

RowCells awkward(int shift)
{
    RowCells cells;
    // Starts at text number shift and goes round the list, so different shifts put different texts
    // into the same column: awkward(3) begins with the fourth text. The shift must not be
    // negative, or the index would be too.
    for (int c = 0; c < kColumnCount; ++c)
        cells[c] = awkwardTexts()[(c + shift) % awkwardTexts().size()];
    return cells;
}

// The same writes on the table and on a plain list of rows.
struct Mirrored
{
    TicketTable table;
    std::vector<RowCells> rows;

    RowCells &row(int row)
    {
        // Row numbers count from 1, and the list grows with empty rows up to the one asked for.
        // Growing can move the rows, so a reference obtained earlier must not be used after
        // another call.
        if (std::size_t(row) > rows.size())
            rows.resize(std::size_t(row));
        return rows[std::size_t(row) - 1];
    }
    void setRow(int r, const RowCells &cells, bool quietly = false)
    {
        quietly ? table.setRowCellsQuietly(r, cells) : table.setRowCells(r, cells);
        row(r) = cells;
    }
    void setCell(int column, int r, const QString &text)
    {
        table.setCell(column, r, text);
        row(r)[column] = text;
    }
    void shiftUp(int first, int last)
    {
        table.shiftRowsUpQuietly(first, last);
        // Called only for its growing: the list must reach the last row before the erase and
        // insert below.
        row(last);
        rows.erase(rows.begin() + (first - 1));
        // Puts an empty row where the last one was, so the rows after it keep their places. With
        // shiftUp(2, 12), rows 3 to 12 become 2 to 11, row 12 is empty and row 13 stays.
        rows.insert(rows.begin() + (last - 1), RowCells {});
    }
};

} // namespace

void TicketTableTest::everyWriteKeepsTheCells()
{
    Mirrored m;
    // The steps build on one another and must run in this order. The name beside each one goes
    // into the failure message.
    const std::vector<std::pair<const char *, std::function<void()>>> writes = {
        {"rows written",
         [&] {
             for (int row = 1; row <= 5; ++row)
                 m.setRow(row, lettered(QChar(u'А' + row)));
         }},
        {"rows of texts the code page lacks",
         [&] {
             m.setRow(6, awkward(0));
             m.setRow(7, awkward(3));
         }},
        {"one cell",
         [&] {
             m.setCell(colClientName, 3, QStringLiteral("Жуков"));
         }},
        {"one cell becomes a text the code page lacks, and one goes back",
         [&] {
             // Changes the form a cell needs in both directions: an ordinary cell gets characters
             // the code page lacks, and one from an awkward row gets plain digits.
             m.setCell(colImei, 2, QStringLiteral("中文"));
             m.setCell(colTicketNo, 6, QStringLiteral("12"));
         }},
        {"one cell emptied",
         [&] {
             m.setCell(colImei, 4, QString());
         }},
        {"a row far below, quietly",
         [&] {
             // Leaves rows 8 to 11 unwritten between the stored ones, and they must still read as
             // empty.
             m.setRow(12, awkward(5), true);
         }},
        {"rows moved up",
         [&] {
             // Takes the gap along with the filled rows: row 12 arrives in row 11 and row 7 in row
             // 6.
             m.shiftUp(2, 12);
         }},
        {"the last rows emptied",
         [&] {
             // Row 11 is the lowest filled row after the move; row 8 was empty already, so
             // emptying it again must change nothing.
             m.setRow(11, {});
             m.setRow(8, {});
         }},
        {"a move past the stored rows",
         [&] {
             // Row 20 lies below everything stored, so the move has to treat the rows down there
             // as empty.
             m.shiftUp(1, 20);
         }},
        {"the last row of the table",
         [&] {
             // The list grows to the full height of the table here, so the comparison that follows
             // reads every row.
             m.setCell(colFault, kMaxTickets, QStringLiteral("ёмкость😀"));
         }},
    };
    for (const auto &[what, write] : writes) {
        write();
        // Compares the whole table after each step, so a failure names the first write that broke
        // something, along with the cell.
        const QString wrong = mismatch(m.table, m.rows);
        QVERIFY2(wrong.isEmpty(), qPrintable(QString::fromUtf8(what) + ": " + wrong));
    }
    QCOMPARE(m.table.cell(colFault, kMaxTickets), QStringLiteral("ёмкость😀"));
}

void TicketTableTest::rewrittenRowsGiveTheirRoomBack()
{
    Mirrored m;
    constexpr int kRows = 40;
    // Every third row holds texts the code page lacks, so both kinds of row lie mixed when room is
    // taken back.
    for (int row = 1; row <= kRows; ++row)
        m.setRow(row, row % 3 ? lettered(QChar(u'а' + row % 30)) : awkward(row));
    // Rewrites all over the table, with moves between them, so that the rows lie in the buffer
    // in another order than in the table when their room is taken back.
    for (int i = 0; i < 4000; ++i) {
        // 7 and 40 have no common factor, so any 40 writes in a row reach all 40 rows, in a
        // jumping order: 1, 8, 15 and so on.
        const int row = 1 + (i * 7) % kRows;
        // Lengths run from 200 to 249, so a new text often doesn't fit the room of the one it
        // replaces.
        m.setCell(i % kColumnCount, row, QString(200 + i % 50, QChar(u'а' + i % 32)));
        // Happens eight times in the 4000 writes. The first is at i = 499, where 499 % 13 is 5, so
        // rows 6 to 40 move up.
        if (i % 500 == 499)
            m.shiftUp(1 + i % 13, kRows);
    }
    const QString wrong = mismatch(m.table, m.rows);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

    // Uses the packed storage on its own, since this part is about the size of its buffer and not
    // about the texts.
    PackedRows rows;
    RowCells cells;
    cells.fill(QString(250, u'ж'));
    // Rewrites the same three rows in turn. If no room were taken back, the buffer would grow to
    // about 2000 * 15 * 251 bytes, some 7.5 million; the bound below is 88,126.
    for (int i = 0; i < 2000; ++i)
        rows.setRow(1 + i % 3, cells);
    // Three rows of 15 cells of 251 bytes each, and at most as much again waiting to be taken
    // back: far below the 2000 rows written.
    QVERIFY2(rows.bufferSize() < 3 * 2 * 15 * 251 + 64 * 1024,
             qPrintable(QString::number(rows.bufferSize())));
}

void TicketTableTest::recordFieldsAreReadAsTheFileHasThem()
{
    // Each field takes 51 bytes, a length byte and then up to 50 bytes of text, so field f begins
    // at f * 51.
    QByteArray record(924, '\0');
    // The length is given apart from the bytes, so that a field can claim less or more than it
    // holds.
    auto field = [&](int f, QByteArray bytes, int length) {
        record[f * 51] = char(length);
        record.replace(f * 51 + 1, bytes.size(), bytes);
    };
    field(colTicketNo, "17", 2);
    // Six of the nine bytes count: four letters, the odd byte 0x98 and 0xbf, which is ї in the
    // code page.
    field(colClientName, QByteArray("\xc8\xe2\xe0\xed\x98\xbfxyz"), 6); // tail ignored
    field(colFault, QByteArray(50, 'w'), 200); // no more than the field's 50 bytes
    field(14, "+", 1);

    TicketTable table;
    table.setRowFromRecordQuietly(1, record.constData());
    QCOMPARE(table.cell(colTicketNo, 1), QStringLiteral("17"));
    QCOMPARE(table.cell(colClientName, 1), QStringLiteral("Иван") + QChar(0x98) + u'ї');
    QCOMPARE(table.cell(colFault, 1), QString(50, u'w'));
    QCOMPARE(table.cell(colReceiptMark, 1), QStringLiteral("+"));
    // This field was left as zeros, and a length of 0 reads as an empty cell.
    QVERIFY(table.cellIsEmpty(colImei, 1));
    QVERIFY(table.cellStartsWith(1, colClientName, QStringLiteral("Ив")));

    // Starts from zeros, so any byte the writing leaves alone compares as zero.
    QByteArray written(924, '\0');
    table.writeRecordFields(1, written.data());
    QByteArray expected = record;
    // The claimed length of 200 was cut to the 50 bytes read, and that is what is written back.
    expected[colFault * 51] = char(50);
    // The ignored tail isn't kept by the table. It began after the length byte and six text bytes,
    // at offset 7 of the field, and is now three zeros.
    expected.replace(colClientName * 51 + 7, 3, QByteArray(3, '\0'));
    // Compared as hexadecimal so that a failure prints readable bytes.
    QCOMPARE(written.toHex(), expected.toHex());
}

TOLVIK_TEST_CLASS(TicketTableTest)
#include "test_TicketTable.moc"
