// Deleting a ticket from the main window: by the button, the menu and the Del key.
#include "MainWindowHarness.h"
#include "TestMain.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tickets;

namespace {

// Drives the real main window through a test harness and checks what a deletion does to the table
// in memory, to the program's counters and to base.dat. Each test fills the register with
// startWith, queues the answers to the message boxes it expects, then triggers the deletion and
// compares. The order matters: startWith sets the pointers the later steps use, and an answer has
// to be waiting before the command that opens its box. Expected tables are built by the same
// ticket functions that filled the register, so a shifted row can be compared cell by cell.
const QString kConfirmation = QStringLiteral("Вы действительно хотите удалить данную запись?");
const QString kEmptyRow = QStringLiteral("В данной строчке нет записей");
// One above 8, the highest number ticketRows(4) produces. It has to come out of a deletion as it
// went in.
const qint32 kNextTicketNo = 9;

// Ticket numbers 2, 4, 6, ...: every cell, the receipt mark included, names its ticket.
RowCells ticket(int index)
{
    // The number differs from the row it starts in (row 3 holds ticket 6), so mixing up the two
    // shows in a comparison.
    const QString number = QString::number(2 * index);
    RowCells cells;
    cells[colTicketNo] = number;
    // Starts at 1 to leave column 0 alone. For index 3, cell 2 becomes "6:2", so text that lands
    // in a wrong column or row is noticed.
    for (int c = 1; c < kColumnCount; ++c)
        cells[c] = QStringLiteral("%1:%2").arg(number).arg(c);
    // Replaces the text the loop put there. Odd and even tickets get different marks, so a row
    // that moved up without its mark would not match.
    cells[colReceiptMark] = index % 2 ? QStringLiteral("+") : QStringLiteral("-");
    return cells;
}

QList<RowCells> ticketRows(int count)
{
    QList<RowCells> rows;
    // Counts from 1, so list position 0 holds ticket(1), which belongs in table row 1.
    for (int i = 1; i <= count; ++i)
        rows << ticket(i);
    return rows;
}

// What a fresh start would read from base.dat.
std::unique_ptr<TicketContents> readRegister()
{
    auto stored = std::make_unique<TicketContents>();
    RegisterFile file;
    // A failed open only logs a warning, because QVERIFY returns without a value and cannot be
    // used in a function that returns one. The caller's own comparisons decide the test.
    if (file.open(stored->table, stored->vars) != RegisterFile::OpenResult::Opened)
        qWarning("base.dat could not be read");
    return stored;
}

// The table rows whose every cell the model announced as changed.
QSet<int> announcedRows(const QSignalSpy &dataChanged)
{
    // A set, because several signals may cover the same row.
    QSet<int> rows;
    // Each entry is one emission of the signal; its first two arguments are the top left and
    // bottom right index of the changed range.
    for (const QList<QVariant> &arguments : dataChanged) {
        const QModelIndex from = arguments.at(0).toModelIndex();
        const QModelIndex to = arguments.at(1).toModelIndex();
        // A range that misses the first or the last column does not count, even if another range
        // covers the rest of the row.
        if (from.column() > 0 || to.column() < kColumnCount - 1)
            continue;
        // Model rows count from 0 and table rows from 1: a range over model rows 1 to 3 yields
        // table rows 2, 3 and 4.
        for (int modelRow = from.row(); modelRow <= to.row(); ++modelRow)
            rows.insert(modelRow + 1);
    }
    return rows;
}

} // namespace

class DeletionTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void deletesAndClosesTheGap_data();
    void deletesAndClosesTheGap();
    void emptyRowIsRefused_data();
    void emptyRowIsRefused();
    void notConfirmedChangesNothing_data();
    void notConfirmedChangesNothing();
    void deletingTheFirstTwiceDeletesTheSecondToo();
    void deletingTheLastLeavesAnEmptyRow();
    void onlyTheBottomRowOfABlockIsDeleted();
    void delInTheSearchBarDeletesNoCharacter_data();
    void delInTheSearchBarDeletesNoCharacter();
    void delDeletesTheTicketTheSearchFound();

private:
    void startWith(const QList<RowCells> &rows);
    void clickRow(int row, Qt::KeyboardModifiers modifiers = {}) { app->clickRow(row, modifiers); }
    void pressDelete() { QTest::mouseClick(deleteButton, Qt::LeftButton); }
    void checkTable(const TicketTable &table, const QList<RowCells> &rows);

    // Owns the window and the answerer. The raw pointers below only borrow from it and are valid
    // until cleanup resets it; init sets answerer, startWith sets the other three.
    std::unique_ptr<testsupport::MainWindowHarness> app;
    testsupport::ModalAnswerer *answerer = nullptr;
    mainwindow::TForm1 *form = nullptr;
    mainwindow::TicketGrid *grid = nullptr;
    QPushButton *deleteButton = nullptr;
};

void DeletionTest::init()
{
    app = std::make_unique<testsupport::MainWindowHarness>();
    answerer = &app->answerer;
}

void DeletionTest::cleanup()
{
    // The harness goes first, so a window that is still visible afterwards is a leftover and fails
    // the test.
    app.reset();
    QCOMPARE(testsupport::visibleTopLevelWindows(), QStringList());
}

void DeletionTest::startWith(const QList<RowCells> &rows)
{
    ProgramVariables stored;
    // Counter and firm name get recognisable values, so a test can tell whether they survive the
    // rewriting of base.dat.
    stored.NextTicketNo = kNextTicketNo;
    stored.ReceiptFirm = QStringLiteral("Мастерская");
    QVERIFY(app->start(rows, stored));
    form = app->form;
    grid = app->grid;
    deleteButton = app->control<QPushButton>("BitBtn1");
    QVERIFY(deleteButton);
}

// Rows 1 on hold exactly the given tickets, and the row after them is empty.
void DeletionTest::checkTable(const TicketTable &table, const QList<RowCells> &rows)
{
    for (int r = 0; r < rows.size(); ++r)
        QCOMPARE(table.rowCells(r + 1), rows[r]);
    // Catches a second copy of the last ticket left behind by the shift. With an empty list this
    // is the only check, and it means that row 1 is empty.
    QCOMPARE(table.rowCells(rows.size() + 1), RowCells {});
}

void DeletionTest::deletesAndClosesTheGap_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("trigger");
    QTest::newRow("first, button") << 4 << 1 << "button";
    QTest::newRow("middle, button") << 4 << 2 << "button";
    QTest::newRow("middle, menu") << 4 << 3 << "menu";
    QTest::newRow("last, Del in the grid") << 4 << 4 << "Del";
    QTest::newRow("only, button") << 1 << 1 << "button";
}

void DeletionTest::deletesAndClosesTheGap()
{
    QFETCH(int, count);
    QFETCH(int, row);
    QFETCH(QString, trigger);
    startWith(ticketRows(count));
    clickRow(row);
    QCOMPARE(form->vars().SelectedRow, row);
    // An arbitrary value set by hand, so the check below can show that a deletion leaves the
    // search position alone.
    form->vars().SearchNextRow = 3;

    // Created after the click, so it records only what the deletion itself announces.
    QSignalSpy dataChanged(grid->model(), &QAbstractItemModel::dataChanged);
    answerer->pressInMessageBox("Yes");
    if (trigger == "button") {
        pressDelete();
    } else if (trigger == "menu") {
        auto *menuItem = form->findChild<QAction *>("N4");
        QVERIFY(menuItem);
        // The action is looked up by its object name; the text confirms that it is the delete
        // entry.
        QCOMPARE(menuItem->text(), QStringLiteral("Удалить"));
        menuItem->trigger();
    } else {
        // keyClick hands the key to the grid whether or not it has the focus, so this check is
        // what shows that a real key press would arrive there.
        QCOMPARE(QApplication::focusWidget(), grid);
        QTest::keyClick(grid, Qt::Key_Delete);
    }
    TOLVIK_VERIFY_ALL_ANSWERED(*answerer);
    QCOMPARE(answerer->messageTexts(), QStringList {kConfirmation});
    const testsupport::SeenBox box = answerer->messageBoxes().first();
    QCOMPARE(box.title, QStringLiteral("Confirm"));
    QCOMPARE(box.icon, QMessageBox::Question);

    QList<RowCells> remaining = ticketRows(count);
    // The list counts from 0. With four tickets and row 2 deleted, tickets 2, 6 and 8 remain in
    // rows 1 to 3, and row 4 must be empty.
    remaining.removeAt(row - 1);
    checkTable(form->table(), remaining);
    // The grid repaints only what it is told of: every row from the deleted one down to the
    // one that held the last ticket, which is empty now.
    const QSet<int> announced = announcedRows(dataChanged);
    for (int r = row; r <= count; ++r)
        QVERIFY2(announced.contains(r), qPrintable(QStringLiteral("row %1 not announced").arg(r)));
    QCOMPARE(form->vars().RecordCount, count - 1);
    QCOMPARE(form->vars().NextTicketNo, kNextTicketNo);
    // The selection stays on the row number, not on the ticket: after deleting row 4 of 4 it
    // stands on an empty row.
    QCOMPARE(form->vars().SelectedRow, row);
    QCOMPARE(form->vars().SearchNextRow, 3);
    QCOMPARE(grid->currentTableRow(), row);
    QCOMPARE(grid->selectionBottomRow(), row);
    // Row 0 holds the column headings, which the shift must not touch.
    QCOMPARE(form->table().cell(colTicketNo, 0), QStringLiteral("№ кв."));

    // base.dat holds the remaining tickets at once, with the counter unchanged.
    const std::unique_ptr<TicketContents> stored = readRegister();
    QCOMPARE(stored->vars.RecordCount, count - 1);
    checkTable(stored->table, remaining);
    // Once the only ticket is gone the file is expected to have no bytes, so the counter and the
    // firm name can be compared only while tickets remain.
    if (count > 1) {
        QCOMPARE(stored->vars.NextTicketNo, kNextTicketNo);
        QCOMPARE(stored->vars.ReceiptFirm, QStringLiteral("Мастерская"));
    } else {
        QCOMPARE(QFileInfo(QStringLiteral("base.dat")).size(), 0);
    }
}

void DeletionTest::emptyRowIsRefused_data()
{
    QTest::addColumn<int>("tickets");
    QTest::addColumn<int>("row");
    QTest::newRow("empty register") << 0 << 1;
    QTest::newRow("row below the tickets") << 2 << 3;
    QTest::newRow("far below the tickets") << 2 << 10;
}

void DeletionTest::emptyRowIsRefused()
{
    QFETCH(int, tickets);
    QFETCH(int, row);
    startWith(ticketRows(tickets));
    const QByteArray before = testsupport::readFile(QStringLiteral("base.dat"));
    clickRow(row);
    QCOMPARE(form->vars().SelectedRow, row);

    answerer->pressInMessageBox("OK");
    pressDelete();
    TOLVIK_VERIFY_ALL_ANSWERED(*answerer);
    // Exactly one message: the refusal comes without the confirmation question before it.
    QCOMPARE(answerer->messageTexts(), QStringList {kEmptyRow});
    QCOMPARE(answerer->messageBoxes().first().title, QStringLiteral("Tolvik"));
    QCOMPARE(answerer->messageBoxes().first().icon, QMessageBox::NoIcon);
    checkTable(form->table(), ticketRows(tickets));
    QCOMPARE(form->vars().RecordCount, tickets);
    QCOMPARE(testsupport::readFile(QStringLiteral("base.dat")), before);
}

void DeletionTest::notConfirmedChangesNothing_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("Cancel") << "Cancel";
    QTest::newRow("closed by its title bar") << "";
}

void DeletionTest::notConfirmedChangesNothing()
{
    QFETCH(QString, answer);
    startWith(ticketRows(3));
    // The file holds counter 9 at this point, while the copy in memory is about to differ from it.
    const QByteArray before = testsupport::readFile(QStringLiteral("base.dat"));
    // Written only by a save: a save would change it back.
    form->vars().NextTicketNo = 50;
    clickRow(2);
    if (answer.isEmpty())
        answerer->closeNext();
    else
        answerer->pressInMessageBox(answer);
    pressDelete();
    TOLVIK_VERIFY_ALL_ANSWERED(*answerer);
    checkTable(form->table(), ticketRows(3));
    QCOMPARE(form->vars().RecordCount, 3);
    QCOMPARE(testsupport::readFile(QStringLiteral("base.dat")), before);
}

void DeletionTest::deletingTheFirstTwiceDeletesTheSecondToo()
{
    startWith(ticketRows(3));
    // No click is needed, since row 1 is already selected after the start.
    QCOMPARE(form->vars().SelectedRow, 1);
    answerer->pressInMessageBox("Yes");
    answerer->pressInMessageBox("Yes");
    pressDelete();
    // Ticket 4 has moved up into row 1, where the selection still stands, so the second press
    // removes it without another click.
    QCOMPARE(form->table().rowCells(1), ticket(2));
    pressDelete();
    TOLVIK_VERIFY_ALL_ANSWERED(*answerer);
    checkTable(form->table(), {ticket(3)});
    checkTable(readRegister()->table, {ticket(3)});
    QCOMPARE(form->vars().RecordCount, 1);
}

void DeletionTest::deletingTheLastLeavesAnEmptyRow()
{
    startWith(ticketRows(3));
    clickRow(3);
    answerer->pressInMessageBox("Yes");
    // The first press removes ticket 6 and leaves row 3 empty but selected; the second press then
    // gets the refusal, which has only OK to press.
    answerer->pressInMessageBox("OK");
    pressDelete();
    pressDelete();
    TOLVIK_VERIFY_ALL_ANSWERED(*answerer);
    QCOMPARE(answerer->messageTexts(), QStringList({kConfirmation, kEmptyRow}));
    checkTable(form->table(), ticketRows(2));
    QCOMPARE(form->vars().RecordCount, 2);
}

void DeletionTest::onlyTheBottomRowOfABlockIsDeleted()
{
    startWith(ticketRows(4));
    clickRow(3);
    clickRow(1, Qt::ShiftModifier);
    // The Shift+click makes a block of rows 1 to 3 with row 1 current, yet the picked row stays at
    // the bottom one.
    QCOMPARE(form->vars().SelectedRow, 3);
    answerer->pressInMessageBox("Yes");
    pressDelete();
    TOLVIK_VERIFY_ALL_ANSWERED(*answerer);
    checkTable(form->table(), {ticket(1), ticket(2), ticket(4)});
    // The block keeps its place after the deletion; its bottom row now shows ticket 8, moved up
    // from row 4.
    QCOMPARE(grid->selectionBottomRow(), 3);
    QCOMPARE(grid->currentTableRow(), 1);
}

void DeletionTest::delInTheSearchBarDeletesNoCharacter_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("answer");
    QTest::newRow("search field, ticket") << "Edit1" << 2 << "Yes";
    // With three tickets row 5 is empty, so the box to expect is the refusal.
    QTest::newRow("search field, empty row") << "Edit1" << 5 << "OK";
    QTest::newRow("field list, ticket") << "ComboBox1" << 2 << "Yes";
    QTest::newRow("field list, Cancel") << "ComboBox1" << 3 << "Cancel";
}

void DeletionTest::delInTheSearchBarDeletesNoCharacter()
{
    QFETCH(QString, control);
    QFETCH(int, row);
    QFETCH(QString, answer);
    startWith(ticketRows(3));
    clickRow(row);
    // Text with the cursor in the middle, so that an editing Del would remove a character;
    // set quietly, since a change would search and move the grid.
    QLineEdit *text = control == "Edit1" ? app->control<QLineEdit>("Edit1")
                                         : app->control<QComboBox>("ComboBox1")->lineEdit();
    QVERIFY(text);
    const QString before = text->text().isEmpty() ? QStringLiteral("abc") : text->text();
    {
        // The inner braces end the blocking right after setText; the Backspace further down needs
        // the signals to start its search.
        const QSignalBlocker quiet(text);
        text->setText(before);
    }
    form->findChild<QWidget *>(control)->setFocus();
    // Placed after the focus change. From "abc", an editing Del would leave "ac" and Backspace
    // leaves "bc", so the two keys cannot be confused.
    text->setCursorPosition(1);
    // Keys go where the user's typing goes.
    QWidget *typing = QApplication::focusWidget();
    // An editable combo box is the focus proxy of its line edit, so the focus may rest on the
    // parent instead of the edit field.
    QVERIFY(typing == text || typing == text->parentWidget());

    // Through the window system, as a real key press arrives: shortcuts are looked up first.
    answerer->pressInMessageBox(answer);
    QTest::keyClick(form->windowHandle(), Qt::Key_Delete);
    TOLVIK_VERIFY_ALL_ANSWERED(*answerer);
    QCOMPARE(answerer->messageTexts(), QStringList {answer == "OK" ? kEmptyRow : kConfirmation});
    QCOMPARE(text->text(), before);
    QList<RowCells> remaining = ticketRows(3);
    if (answer == "Yes")
        remaining.removeAt(row - 1);
    checkTable(form->table(), remaining);
    checkTable(readRegister()->table, remaining);

    // Backspace still edits the text.
    answerer->clear();
    if (control == "Edit1")
        answerer->pressInMessageBox("OK"); // the shorter text is searched for and not found
    QTest::keyClick(form->windowHandle(), Qt::Key_Backspace);
    QCOMPARE(text->text(), before.mid(1));
    // Polled, not checked once, so that a box still open when keyClick returns has time to be
    // answered.
    QTRY_VERIFY(answerer->settled());
    QCOMPARE(answerer->unexpected(), QStringList());
}

void DeletionTest::delDeletesTheTicketTheSearchFound()
{
    startWith(ticketRows(4));
    auto *search = app->control<QLineEdit>("Edit1");
    search->setFocus();
    QTest::keyClicks(search, "6");
    // Ticket 6 is the third one (2 * 3), so typing its number has moved the selection to row 3
    // while the focus stays in the search field.
    QCOMPARE(form->vars().SelectedRow, 3);
    answerer->pressInMessageBox("Yes");
    QTest::keyClick(search, Qt::Key_Delete);
    TOLVIK_VERIFY_ALL_ANSWERED(*answerer);
    QCOMPARE(search->text(), QStringLiteral("6"));
    checkTable(form->table(), {ticket(1), ticket(2), ticket(4)});
    QCOMPARE(grid->currentTableRow(), 3);
}

TOLVIK_TEST_CLASS(DeletionTest)
#include "test_Deletion.moc"
