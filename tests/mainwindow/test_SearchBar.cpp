// The search bar of the main window, used as the person at the counter uses it.
#include "MainWindowHarness.h"
#include "TestMain.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace tickets;

namespace {

// Number, client, phone, model, IMEI, battery, fault, intake date.
const QList<QStringList> kTickets = {
    {"1", "Сидоров Иван", "-", "Nokia 3310", "350000111", "", "Не включается", "05.03.2009"},
    {"2", "Петров Пётр", "89001112233", "Nokia 6300", "350000222", "BL-4C", "Разбит экран",
     "17.11.2008"},
    {"12", "Петрова Анна", "89001114455", "Samsung E250", "210000333", "", "Не заряжается",
     "05.03.2008"},
    {"21", "петров лев", "-", "Siemens C65", "350000444", "BL-5C", "Не включается", "06.03.2009"},
};
// These are positions in the field list, not column numbers. The two agree up to the battery, but
// the fault has no item in the list, so the intake date is item 6 while it is text 7 of a ticket
// in kTickets.
const int kNameItem = 1;
const int kPhoneItem = 2;
const int kImeiItem = 4;
const int kDateItem = 6;
const QString kNotFound = QStringLiteral("Не найдено!");

// The position of a text is its column number; columns after the eighth keep what a new RowCells
// holds.
QList<RowCells> ticketRows(const QList<QStringList> &texts)
{
    QList<RowCells> rows;
    for (const QStringList &ticket : texts) {
        RowCells cells;
        for (int c = 0; c < ticket.size(); ++c)
            cells[c] = ticket[c];
        rows << cells;
    }
    return rows;
}

} // namespace

// Follows four values through each search: the grid's current row, the bottom row of its
// selection, the form's SelectedRow and SearchNextRow, the row where the next-match button goes
// on. A change of the text or the field searches from row 1; a match in row n sets SearchNextRow
// to n + 1, and a failure sets it to 1, shows a message and selects the text. A press of the
// next-match button starts at SearchNextRow and leaves it alone when nothing is found. Rows up to
// two past the last ticket are examined.
class SearchBarTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void typingMovesLetterByLetter_data();
    void typingMovesLetterByLetter();
    void typedTextWithoutMatch();
    void emptyTextMovesToRowOneEvenInAnEmptyTable();
    void clearEmptiesTheText();
    void nextMatchToTheEndAndPast();
    void nextMatchWithEmptyTextWalksEveryRow();
    void nextMatchBeforeAnySearchStartsAtRowOne();
    void nextMatchGoesOnBelowTheMatchNotTheClickedRow();
    void nextMatchPastTheBoundAfterDeletions();
    void choosingAFieldRerunsTheSearch();
    void typedFieldNameSearchesThatField();
    void typedFieldNamingNoItemSearchesTicketNumbers();
    void nameSearchWantsTheWholeName();
    void matchInTheCurrentRowChangesNothing();

private:
    void startWith(const QList<QStringList> &tickets);
    void chooseField(int item);
    int gridRow() const { return grid->currentTableRow(); }
    void clickRow(int row, Qt::KeyboardModifiers modifiers = {}) { app->clickRow(row, modifiers); }

    // The pointers below lead into objects this owns, so they are good until cleanup() resets it.
    std::unique_ptr<testsupport::MainWindowHarness> app;
    testsupport::ModalAnswerer *answerer = nullptr;
    mainwindow::TForm1 *form = nullptr;
    mainwindow::TicketGrid *grid = nullptr;
    QLineEdit *edit = nullptr;
    QComboBox *fields = nullptr;
};

void SearchBarTest::init()
{
    app = std::make_unique<testsupport::MainWindowHarness>();
    answerer = &app->answerer;
}

void SearchBarTest::cleanup()
{
    app.reset();
    QCOMPARE(testsupport::visibleTopLevelWindows(), QStringList());
}

// Has to come first in a test: it starts the program with the given tickets and fetches the
// controls of that new window, as those of the preceding test are gone.
void SearchBarTest::startWith(const QList<QStringList> &tickets)
{
    QVERIFY(app->start(ticketRows(tickets)));
    form = app->form;
    grid = app->grid;
    edit = app->control<QLineEdit>("Edit1");
    fields = app->control<QComboBox>("ComboBox1");
    QVERIFY(edit && fields);
}

// Picks an item from the field list's popup with the mouse.
void SearchBarTest::chooseField(int item)
{
    // A real click in the popup also counts as a choice when the item is already current, which
    // setting the index would not report.
    fields->showPopup();
    QAbstractItemView *list = fields->view();
    // The popup may appear and vanish with a delay, so both are awaited.
    QTRY_VERIFY(list->isVisible());
    const QRect itemRect = list->visualRect(list->model()->index(item, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, itemRect.center());
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(fields->currentIndex(), item);
}

void SearchBarTest::typingMovesLetterByLetter_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("rows"); // the grid's row after each letter
    // Each letter searches again from row 1: "Петров" still fits row 2, and the final "а" leaves
    // "Петрова Анна" in row 3.
    QTest::newRow("client name") << kNameItem << "Петрова" << QList<int> {2, 2, 2, 2, 2, 2, 3};
    // The case of the letters counts, so small "пе" passes over rows 2 and 3.
    QTest::newRow("name stored in lower case") << kNameItem << "пе" << QList<int> {4, 4};
    QTest::newRow("ticket number") << 0 << "12" << QList<int> {1, 3};
    QTest::newRow("ticket number 2 before 21") << 0 << "2" << QList<int> {2};
    // Seven digits fit 89001112233 in row 2; the eighth, a 4, fits only 89001114455 in row 3.
    QTest::newRow("phone") << kPhoneItem << "8900111445"
                           << QList<int> {2, 2, 2, 2, 2, 2, 2, 3, 3, 3};
    QTest::newRow("model with a space") << 3 << "Nokia 6" << QList<int> {1, 1, 1, 1, 1, 1, 2};
    QTest::newRow("IMEI") << kImeiItem << "3500004" << QList<int> {1, 1, 1, 1, 1, 1, 4};
    QTest::newRow("battery") << 5 << "BL-5" << QList<int> {2, 2, 2, 4};
    QTest::newRow("intake day and month, any year")
        << kDateItem << "05.03" << QList<int> {1, 1, 1, 1, 1};
    // The first nine characters fit 05.03.2009 in row 1; the closing 8 moves the search to row 3.
    QTest::newRow("whole intake date")
        << kDateItem << "05.03.2008" << QList<int> {1, 1, 1, 1, 1, 1, 1, 1, 1, 3};
}

void SearchBarTest::typingMovesLetterByLetter()
{
    QFETCH(int, item);
    QFETCH(QString, typed);
    QFETCH(QList<int>, rows);
    startWith(kTickets);
    chooseField(item);
    QTRY_COMPARE(form->vars().SearchNextRow, 2); // the choice searched with the empty text
    edit->setFocus();
    for (int i = 0; i < typed.size(); ++i) {
        // One key at a time, because the row is checked after each search.
        testsupport::typeText(edit, typed.mid(i, 1));
        QCOMPARE(gridRow(), rows[i]);
        QCOMPARE(grid->selectionBottomRow(), rows[i]);
        QCOMPARE(form->vars().SelectedRow, rows[i]);
        QCOMPARE(form->vars().SearchNextRow, rows[i] + 1);
    }
    QCOMPARE(edit->text(), typed);
    TOLVIK_VERIFY_ALL_ANSWERED(*answerer);
    QVERIFY(answerer->messageBoxes().isEmpty());
}

void SearchBarTest::typedTextWithoutMatch()
{
    startWith(kTickets);
    chooseField(kNameItem);
    edit->setFocus();
    testsupport::typeText(edit, "Пет");
    QCOMPARE(gridRow(), 2);
    // Upper case typed for a name stored in lower case finds nothing.
    answerer->pressInMessageBox("OK");
    testsupport::typeText(edit, "Р");
    TOLVIK_VERIFY_ALL_ANSWERED(*answerer);
    QCOMPARE(answerer->messageTexts(), QStringList {kNotFound});
    const testsupport::SeenBox box = answerer->messageBoxes().first();
    QCOMPARE(box.title, QStringLiteral("Tolvik"));
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.buttons, QStringList {"OK"});
    QCOMPARE(gridRow(), 2);
    QCOMPARE(form->vars().SelectedRow, 2);
    // A failed search from row 1 leaves the next start at 1, not at 3 where "Пет" had put it.
    QCOMPARE(form->vars().SearchNextRow, 1);
    QCOMPARE(edit->selectedText(), QStringLiteral("ПетР"));

    // The whole text is selected, so the next letter starts a new search text.
    testsupport::typeText(edit, "С");
    QCOMPARE(edit->text(), QStringLiteral("С"));
    QCOMPARE(gridRow(), 1);
    QCOMPARE(form->vars().SearchNextRow, 2);
    QCOMPARE(answerer->messageBoxes().size(), 1);
}

void SearchBarTest::emptyTextMovesToRowOneEvenInAnEmptyTable()
{
    startWith({});
    edit->setFocus();
    answerer->pressInMessageBox("OK");
    testsupport::typeText(edit, "1");
    TOLVIK_VERIFY_ALL_ANSWERED(*answerer);
    QCOMPARE(answerer->messageTexts(), QStringList {kNotFound});
    // The grid has rows beyond the tickets, so it can stand on row 3 with no records.
    grid->moveToRow(3);
    QCOMPARE(form->vars().SelectedRow, 3);
    // Backspace empties the text: the empty text matches the empty row 1.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), QString());
    QCOMPARE(gridRow(), 1);
    QCOMPARE(form->vars().SelectedRow, 1);
    QCOMPARE(form->vars().SearchNextRow, 2);
    // Still one box: the search for the empty text raised none.
    QCOMPARE(answerer->messageBoxes().size(), 1);
}

void SearchBarTest::clearEmptiesTheText()
{
    startWith(kTickets);
    auto *clear = form->findChild<QPushButton *>("Button1");
    QVERIFY(clear);
    edit->setFocus();
    testsupport::typeText(edit, "21");
    QCOMPARE(gridRow(), 4);
    QTest::mouseClick(clear, Qt::LeftButton);
    QCOMPARE(edit->text(), QString());
    QCOMPARE(gridRow(), 1);
    QCOMPARE(form->vars().SelectedRow, 1);
    QCOMPARE(form->vars().SearchNextRow, 2);

    // Clearing an empty text changes nothing, even after the grid moved.
    clickRow(3);
    // A value no search would leave here: a search for the empty text would set it to 2 and move
    // the grid to row 1, so a hidden one would show.
    form->vars().SearchNextRow = 5;
    QTest::mouseClick(clear, Qt::LeftButton);
    QCOMPARE(gridRow(), 3);
    QCOMPARE(form->vars().SelectedRow, 3);
    QCOMPARE(form->vars().SearchNextRow, 5);
    TOLVIK_VERIFY_ALL_ANSWERED(*answerer);
    QVERIFY(answerer->messageBoxes().isEmpty());
}

void SearchBarTest::nextMatchToTheEndAndPast()
{
    startWith(kTickets);
    auto *next = form->findChild<QPushButton *>("Button2");
    chooseField(kNameItem);
    edit->setFocus();
    // Both capitalised names begin with "Петр"; this stops at the first of them and sets the next
    // start to row 3.
    testsupport::typeText(edit, "Петр");
    QCOMPARE(gridRow(), 2);
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(gridRow(), 3);
    QCOMPARE(form->vars().SelectedRow, 3);
    QCOMPARE(form->vars().SearchNextRow, 4);

    // "петров лев" is in lower case: no further match, on every press.
    for (int press = 1; press <= 2; ++press) {
        answerer->pressInMessageBox("OK");
        QTest::mouseClick(next, Qt::LeftButton);
        TOLVIK_VERIFY_ALL_ANSWERED(*answerer);
        QCOMPARE(answerer->messageBoxes().size(), press);
        QCOMPARE(gridRow(), 3);
        QCOMPARE(form->vars().SearchNextRow, 4);
        // Unlike a failed search after typing, a failed press selects nothing, so the Backspace
        // below takes off one letter and leaves "Пет".
        QCOMPARE(edit->selectedText(), QString());
    }
    QCOMPARE(answerer->messageTexts(), QStringList(2, kNotFound));

    // A change of the text starts at row 1 again.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(gridRow(), 2);
    QCOMPARE(form->vars().SearchNextRow, 3);
}

void SearchBarTest::nextMatchWithEmptyTextWalksEveryRow()
{
    startWith(kTickets);
    auto *next = form->findChild<QPushButton *>("Button2");
    edit->setFocus();
    // Typing and deleting a letter makes the text change to empty, which runs a search; an edit
    // that was empty from the start has run none.
    testsupport::typeText(edit, "1");
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(gridRow(), 1);
    // Down to the two empty rows after the last ticket.
    for (int row = 2; row <= kTickets.size() + 2; ++row) {
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(gridRow(), row);
        QCOMPARE(form->vars().SelectedRow, row);
        QCOMPARE(form->vars().SearchNextRow, row + 1);
    }
    answerer->pressInMessageBox("OK");
    QTest::mouseClick(next, Qt::LeftButton);
    TOLVIK_VERIFY_ALL_ANSWERED(*answerer);
    QCOMPARE(answerer->messageTexts(), QStringList {kNotFound});
    QCOMPARE(gridRow(), kTickets.size() + 2);
}

void SearchBarTest::nextMatchBeforeAnySearchStartsAtRowOne()
{
    startWith(kTickets);
    // 0 means that nothing has been searched yet; the press below treats it as row 1.
    QCOMPARE(form->vars().SearchNextRow, 0);
    // Moves off row 1, so that the search's return to it can be seen.
    clickRow(4);
    // Sets the text without a change event, as if it had been there from the start.
    {
        const QSignalBlocker quiet(edit);
        edit->setText(QStringLiteral("1"));
    }
    QTest::mouseClick(form->findChild<QPushButton *>("Button2"), Qt::LeftButton);
    QCOMPARE(gridRow(), 1);
    QCOMPARE(form->vars().SelectedRow, 1);
    QCOMPARE(form->vars().SearchNextRow, 2);
    TOLVIK_VERIFY_ALL_ANSWERED(*answerer);
    QVERIFY(answerer->messageBoxes().isEmpty());
}

void SearchBarTest::nextMatchGoesOnBelowTheMatchNotTheClickedRow()
{
    startWith(kTickets);
    edit->setFocus();
    testsupport::typeText(edit, "1");
    QCOMPARE(gridRow(), 1);
    clickRow(4);
    QCOMPARE(form->vars().SelectedRow, 4);
    // The click changes the selected row but not the place where the next search starts.
    QCOMPARE(form->vars().SearchNextRow, 2);
    QTest::mouseClick(form->findChild<QPushButton *>("Button2"), Qt::LeftButton);
    QCOMPARE(gridRow(), 3); // ticket 12, the next number beginning with 1 below row 1
    QCOMPARE(form->vars().SelectedRow, 3);
}

void SearchBarTest::nextMatchPastTheBoundAfterDeletions()
{
    startWith(kTickets);
    auto *next = form->findChild<QPushButton *>("Button2");
    edit->setFocus();
    testsupport::typeText(edit, "1");
    QTest::keyClick(edit, Qt::Key_Backspace);
    // The empty text matches each row up to 4 + 2 = 6, so every press advances and the loop ends
    // with 7.
    while (form->vars().SearchNextRow <= kTickets.size() + 2)
        QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(form->vars().SearchNextRow, 7);

    clickRow(1);
    answerer->pressInMessageBox("Yes");
    // Deletes the ticket in row 1 after the Yes; the bound drops to 5 while SearchNextRow stays at
    // 7.
    QTest::mouseClick(form->findChild<QPushButton *>("BitBtn1"), Qt::LeftButton);
    TOLVIK_VERIFY_ALL_ANSWERED(*answerer);
    QCOMPARE(form->vars().RecordCount, kTickets.size() - 1);
    QCOMPARE(form->vars().SearchNextRow, 7);

    // Rows up to RecordCount + 2 = 5 are examined; SearchNextRow is past them.
    answerer->pressInMessageBox("OK");
    QTest::mouseClick(next, Qt::LeftButton);
    TOLVIK_VERIFY_ALL_ANSWERED(*answerer);
    QCOMPARE(answerer->messageTexts().last(), kNotFound);
    QCOMPARE(gridRow(), 1);
    QCOMPARE(form->vars().SearchNextRow, 7);
}

void SearchBarTest::choosingAFieldRerunsTheSearch()
{
    startWith(kTickets);
    chooseField(kPhoneItem);
    edit->setFocus();
    testsupport::typeText(edit, "8900");
    QCOMPARE(gridRow(), 2);
    // The failed search below must leave the grid here, and the later phone search must move it
    // back to row 2.
    clickRow(4);

    // No ticket number begins with 8900: one choice, one search, one box.
    answerer->pressInMessageBox("OK");
    chooseField(0);
    // The message may come after chooseField() has returned, so wait until it is dealt with.
    QTRY_VERIFY(answerer->settled());
    TOLVIK_VERIFY_ALL_ANSWERED(*answerer);
    QCOMPARE(answerer->messageTexts(), QStringList {kNotFound});
    QCOMPARE(gridRow(), 4);
    QCOMPARE(form->vars().SearchNextRow, 1);
    QCOMPARE(edit->selectedText(), QStringLiteral("8900"));

    chooseField(kPhoneItem);
    QTRY_COMPARE(gridRow(), 2);
    QCOMPARE(form->vars().SelectedRow, 2);
    QCOMPARE(form->vars().SearchNextRow, 3);

    // The arrow keys choose items too: "Модель телефона", then back to "№ телефона".
    fields->setFocus();
    answerer->pressInMessageBox("OK");
    // No model begins with 8900, so this step brings the second box.
    QTest::keyClick(fields, Qt::Key_Down);
    QCOMPARE(fields->currentText(), QStringLiteral("Модель телефона"));
    QTRY_VERIFY(answerer->settled());
    TOLVIK_VERIFY_ALL_ANSWERED(*answerer);
    QCOMPARE(answerer->messageBoxes().size(), 2);
    // Leaves row 2, so the return there proves that the Up key searched again.
    clickRow(1);
    QTest::keyClick(fields, Qt::Key_Up);
    QTRY_COMPARE(gridRow(), 2);
    QCOMPARE(answerer->messageBoxes().size(), 2);
}

void SearchBarTest::typedFieldNameSearchesThatField()
{
    startWith(kTickets);
    edit->setFocus();
    testsupport::typeText(edit, "21");
    QCOMPARE(gridRow(), 4); // ticket 21

    // A typed field name counts as that item, though the list's last choice is still item 0.
    QLineEdit *fieldText = fields->lineEdit();
    fieldText->setFocus();
    fieldText->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("IMEI"));
    // Pasting puts the whole name in at once; typed letters would start a search at each
    // unfinished name.
    QTest::keyClick(fieldText, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(fields->currentText(), QStringLiteral("IMEI"));
    QCOMPARE(fields->currentIndex(), 0);
    QCOMPARE(gridRow(), 3); // IMEI 210000333
    QCOMPARE(form->vars().SearchNextRow, 4);

    // Choosing the item the list already shows is a change of the field as well, and again
    // when it is chosen once more.
    for (int choice = 1; choice <= 2; ++choice) {
        // Back to row 1 each time, or a choice that ran no search would go unnoticed.
        clickRow(1);
        chooseField(kImeiItem);
        QCOMPARE(gridRow(), 3);
        QCOMPARE(form->vars().SelectedRow, 3);
        QCOMPARE(form->vars().SearchNextRow, 4);
    }
    TOLVIK_VERIFY_ALL_ANSWERED(*answerer);
    QVERIFY(answerer->messageBoxes().isEmpty());
}

void SearchBarTest::typedFieldNamingNoItemSearchesTicketNumbers()
{
    startWith(kTickets);
    chooseField(kNameItem);
    edit->setFocus();
    answerer->pressInMessageBox("OK"); // no name begins with "2"
    testsupport::typeText(edit, "2");
    TOLVIK_VERIFY_ALL_ANSWERED(*answerer);
    QCOMPARE(answerer->messageTexts(), QStringList {kNotFound});

    // A typed field text names no item, so the ticket numbers are searched, though the list
    // still has "Ф.И.О." as its last chosen item.
    QLineEdit *fieldText = fields->lineEdit();
    fieldText->setFocus();
    // Takes the last dot off the name: "Ф.И.О" is no item any more, and ticket 2 in row 2 fits the
    // text.
    QTest::keyClick(fieldText, Qt::Key_Backspace);
    QTRY_COMPARE(gridRow(), 2);
    QCOMPARE(fields->currentText(), QStringLiteral("Ф.И.О"));
    QCOMPARE(form->vars().SearchNextRow, 3);
    TOLVIK_VERIFY_ALL_ANSWERED(*answerer);
}

void SearchBarTest::nameSearchWantsTheWholeName()
{
    startWith(kTickets);
    auto *picture = form->findChild<QLabel *>("Image1");
    QVERIFY(picture);
    QCOMPARE(picture->toolTip(), QStringLiteral("Искать :)"));
    chooseField(kNameItem);
    edit->setFocus();
    testsupport::typeText(edit, "Петров");
    QCOMPARE(gridRow(), 2);

    // Only the beginning of a name: no move and no message.
    clickRow(4);
    QTest::mouseClick(picture, Qt::LeftButton);
    QCOMPARE(gridRow(), 4);
    QCOMPARE(form->vars().SelectedRow, 4);

    // The field list is not consulted: IMEI finds nothing for the name, the picture does.
    testsupport::typeText(edit, " Пётр");
    answerer->pressInMessageBox("OK");
    // No IMEI begins with the name, so this choice brings the one box and sets the next start to
    // 1.
    chooseField(kImeiItem);
    QTRY_VERIFY(answerer->settled());
    QCOMPARE(form->vars().SearchNextRow, 1);
    clickRow(1);
    QTest::mouseClick(picture, Qt::LeftButton);
    QCOMPARE(gridRow(), 2);
    QCOMPARE(form->vars().SelectedRow, 2);
    // The picture's search leaves this value as the failed IMEI search set it.
    QCOMPARE(form->vars().SearchNextRow, 1);
    TOLVIK_VERIFY_ALL_ANSWERED(*answerer);
    QCOMPARE(answerer->messageBoxes().size(), 1);
}

void SearchBarTest::matchInTheCurrentRowChangesNothing()
{
    startWith(kTickets);
    chooseField(kNameItem);
    clickRow(4);
    // The block runs from row 4 up to row 2: the grid stands on 2 while the form acts on the
    // bottom row 4.
    clickRow(2, Qt::ShiftModifier);
    QCOMPARE(gridRow(), 2);
    QCOMPARE(form->vars().SelectedRow, 4);
    edit->setFocus();
    testsupport::typeText(edit, "Пет");
    // The match is where the grid already stands, so it is not moved and the block stays; a move
    // would have left one row selected and SelectedRow at 2.
    QCOMPARE(gridRow(), 2);
    QCOMPARE(grid->selectionBottomRow(), 4);
    QCOMPARE(form->vars().SelectedRow, 4);
    // The next start follows the match all the same.
    QCOMPARE(form->vars().SearchNextRow, 3);
    TOLVIK_VERIFY_ALL_ANSWERED(*answerer);
}

TOLVIK_TEST_CLASS(SearchBarTest)
#include "test_SearchBar.moc"
