// The edit-ticket dialog: what it shows from a ticket row and what it writes back, through
// its widgets.
#include "SaveRecorder.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "TicketFixtures.h"
#include "dialogs/Unit3.h"
#include "register/TicketOutcome.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace tickets;
using testsupport::ModalAnswerer;
using testsupport::SaveRecorder;
using testsupport::typeText;

namespace {

// Drives the edit dialog through its real widgets and checks the table row and the recorded saves
// afterwards. Before each test, init builds a book with three tickets, one for each status, and
// cleanup takes everything down again. The edit helper queues a handler, selects the row and opens
// the dialog; the handler runs while the dialog is up, and the helper returns what was shown
// before the handler acted. One dialog object serves all openings within a test, so state left
// from an earlier opening is part of what is tested.
const QString kToday = QStringLiteral("05.03.2021");
// In the order of kOutcomeColumns: the name at index i belongs to the column at index i, so
// "Edit4" at index 3 is the fault.
const QStringList kEditNames
    = {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7", "Edit8"};

using testsupport::ticketCells;

// What the dialog showed when it came up.
struct Shown
{
    QStringList edits;
    bool handedBack = false;
    bool ready = false;
    bool unrepaired = false;
};

Shown readShown(QWidget *dialog)
{
    Shown shown;
    for (const QString &name : kEditNames)
        shown.edits << dialog->findChild<QLineEdit *>(name)->text();
    shown.handedBack = dialog->findChild<QCheckBox *>("CheckBox1")->isChecked();
    shown.ready = dialog->findChild<QRadioButton *>("RadioButton1")->isChecked();
    shown.unrepaired = dialog->findChild<QRadioButton *>("RadioButton2")->isChecked();
    return shown;
}

void click(QWidget *dialog, const char *name)
{
    // The click is delivered before this returns, so the new state can be read at once. The tests
    // use it for buttons that leave the dialog open; those that end it go through clickLater.
    QTest::mouseClick(dialog->findChild<QAbstractButton *>(name), Qt::LeftButton);
}

void clickLater(QWidget *dialog, const char *name)
{
    ModalAnswerer::clickLater(dialog->findChild<QPushButton *>(name));
}

// Passed through the data tables as int and cast back in the test.
enum class Radio { None, Ready, Unrepaired };

} // namespace

class EditTicketDialogTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<testsupport::WorkingFolder> m_folder;
    std::unique_ptr<TicketBook> m_book;
    // Valid only between init and cleanup, while the book exists.
    TicketContents &reg() { return m_book->contents(); }
    std::unique_ptr<SaveRecorder> m_recorder;
    std::unique_ptr<dialogs::TForm3> m_dialog;
    std::unique_ptr<ModalAnswerer> m_answerer;

    // Opens the dialog on row, lets handler act on it, and returns what it showed.
    Shown edit(int row, const std::function<void(QWidget *)> &handler)
    {
        Shown shown;
        // Capturing shown by reference relies on editSelectedTicket returning only after the
        // dialog is closed. The snapshot is taken before the handler runs, so it holds the opening
        // state and none of the handler's clicks.
        m_answerer->handleWith([&shown, handler](QWidget *dialog) {
            shown = readShown(dialog);
            handler(dialog);
        });
        // The dialog takes its row from this variable, so it is set before the opening.
        reg().vars.SelectedRow = row;
        m_dialog->editSelectedTicket();
        return shown;
    }

private slots:
    void init()
    {
        // The book's default file name, base.dat, is relative, so the folder is made before the
        // book and released after it.
        m_folder = std::make_unique<testsupport::WorkingFolder>();
        m_book = std::make_unique<TicketBook>();
        // The rows are written straight into the table, which saves nothing and does not count
        // them; RecordCount is therefore set by hand. Row 4 stays empty for the refusal test.
        reg().table.setRowCells(1, ticketCells(1, "-", ""));
        reg().table.setRowCells(2, ticketCells(2, "OK", "01.02.2020"));
        reg().table.setRowCells(3, ticketCells(3, "X", ""));
        reg().vars.RecordCount = 3;
        reg().vars.TodayText = kToday;
        m_recorder = std::make_unique<SaveRecorder>(*m_book);
        m_dialog = std::make_unique<dialogs::TForm3>(*m_book);
        m_answerer = std::make_unique<ModalAnswerer>();
    }

    void cleanup()
    {
        // Reverse order of creation: the dialog and the recorder were both built on the book, so
        // they go before it.
        m_answerer.reset();
        m_dialog.reset();
        m_recorder.reset();
        m_book.reset();
        m_folder.reset();
        // A window left open fails the test that left it, instead of disturbing the next one.
        QCOMPARE(testsupport::visibleTopLevelWindows(), QStringList());
    }

    // --- Through the dialog ------------------------------------------------------------

    void newTicketShowsNothingChosen()
    {
        const Shown shown = edit(1, [](QWidget *dialog) { clickLater(dialog, "BitBtn1"); });
        TOLVIK_VERIFY_ALL_ANSWERED(*m_answerer);
        QStringList expectedEdits;
        for (Column column : kOutcomeColumns)
            expectedEdits << ticketCells(1, "-", "")[column];
        QCOMPARE(shown.edits, expectedEdits);
        QVERIFY(!shown.handedBack);
        QVERIFY(!shown.ready);
        QVERIFY(!shown.unrepaired);
        // OK with nothing changed keeps the ticket as it was, and still saves.
        QCOMPARE(reg().table.rowCells(1), ticketCells(1, "-", ""));
        QCOMPARE(m_recorder->saves.size(), qsizetype(1));
    }

    void okWritesTypedTextsAndChoices()
    {
        // Includes an empty text, which must overwrite the old cell just as the others do.
        const QStringList typed
            = {"Иванов И.И.", "-", "Nokia 3310", "не включается", "", "ТА", "150", "700"};
        edit(2, [&typed](QWidget *dialog) {
            for (int i = 0; i < kEditNames.size(); ++i) {
                auto *edit = dialog->findChild<QLineEdit *>(kEditNames[i]);
                // Typing would otherwise add to the text the dialog loaded from the row.
                edit->clear();
                typeText(edit, typed[i]);
            }
            click(dialog, "RadioButton2");
            clickLater(dialog, "BitBtn1");
        });
        TOLVIK_VERIFY_ALL_ANSWERED(*m_answerer);

        // Ticket 2 already has a return date, so its box opens ticked and OK replaces 01.02.2020
        // with today, though the test never touches the box. The "X" comes from RadioButton2.
        RowCells expected = ticketCells(2, "X", kToday);
        for (int i = 0; i < typed.size(); ++i)
            expected[kOutcomeColumns[i]] = typed[i];
        QCOMPARE(reg().table.rowCells(2), expected);
        // The save comes after the row is written.
        QCOMPARE(m_recorder->saves.size(), qsizetype(1));
        // Compares the row as it was at the moment of saving; a save made before the row was
        // written would still hold the old cells.
        QCOMPARE(m_recorder->saves.front().selectedRow(), expected);
        // The neighbouring tickets must come through unchanged.
        QCOMPARE(reg().table.rowCells(1), ticketCells(1, "-", ""));
        QCOMPARE(reg().table.rowCells(3), ticketCells(3, "X", ""));
    }

    void readyAndHandedBackShowOnReopening()
    {
        edit(1, [](QWidget *dialog) {
            click(dialog, "RadioButton1");
            click(dialog, "CheckBox1");
            clickLater(dialog, "BitBtn1");
        });
        // Row 1 started with "-" and no date, so both values come from the two clicks.
        QCOMPARE(reg().table.cell(colStatus, 1), QStringLiteral("OK"));
        QCOMPARE(reg().table.cell(colReturnDate, 1), kToday);

        // Another ticket in between, so the reopening cannot just show what was left.
        edit(3, [](QWidget *dialog) { clickLater(dialog, "BitBtn2"); });
        const Shown shown = edit(1, [](QWidget *dialog) { clickLater(dialog, "BitBtn2"); });
        TOLVIK_VERIFY_ALL_ANSWERED(*m_answerer);
        QVERIFY(shown.ready);
        QVERIFY(!shown.unrepaired);
        QVERIFY(shown.handedBack);
    }

    void clearingReadinessKeepsStatus()
    {
        const Shown shown = edit(2, [](QWidget *dialog) {
            click(dialog, "Button1");
            const Shown cleared = readShown(dialog);
            // If the buttons are still set after Button1, the dialog is cancelled. Nothing is
            // saved then, and the check for one save below fails.
            if (cleared.ready || cleared.unrepaired)
                return clickLater(dialog, "BitBtn2");
            clickLater(dialog, "BitBtn1");
        });
        TOLVIK_VERIFY_ALL_ANSWERED(*m_answerer);
        QVERIFY(shown.ready);
        QCOMPARE(m_recorder->saves.size(), qsizetype(1));
        // With neither button on, OK writes the other fields but leaves the status alone.
        QCOMPARE(reg().table.cell(colStatus, 2), QStringLiteral("OK"));
    }

    void handBackBox_data()
    {
        QTest::addColumn<bool>("untick");
        QTest::addColumn<QString>("expectedDate");
        // The box opens ticked in both rows, because ticket 2 has a date. Leaving it ticked is
        // enough to stamp today.
        QTest::newRow("ticked again stamps today") << false << kToday;
        QTest::newRow("unticked keeps the date") << true << "01.02.2020";
    }

    void handBackBox()
    {
        QFETCH(bool, untick);
        QFETCH(QString, expectedDate);
        const Shown shown = edit(2, [untick](QWidget *dialog) {
            if (untick)
                click(dialog, "CheckBox1");
            clickLater(dialog, "BitBtn1");
        });
        QVERIFY(shown.handedBack);
        QCOMPARE(reg().table.cell(colReturnDate, 2), expectedDate);

        // The box follows the stored date and not the last click: even after the unticked save the
        // date is still there, so it opens ticked again.
        const Shown again = edit(2, [](QWidget *dialog) { clickLater(dialog, "BitBtn2"); });
        TOLVIK_VERIFY_ALL_ANSWERED(*m_answerer);
        QVERIFY(again.handedBack);
    }

    void radioButtonsOnOpening_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("shown");
        const int none = int(Radio::None);
        const int ready = int(Radio::Ready);
        const int unrepaired = int(Radio::Unrepaired);
        // Each row gives the buttons left by the previous use, the status of the ticket opened
        // next, and the buttons expected then. An unknown status, such as the empty text or "ok",
        // keeps what was left.
        QTest::newRow("\"-\" clears") << ready << "-" << none;
        QTest::newRow("\"OK\" sets ready") << unrepaired << "OK" << ready;
        QTest::newRow("\"X\" sets unrepaired") << ready << "X" << unrepaired;
        QTest::newRow("empty keeps ready") << ready << "" << ready;
        QTest::newRow("empty keeps unrepaired") << unrepaired << "" << unrepaired;
        QTest::newRow("empty keeps none") << none << "" << none;
        QTest::newRow("lower-case ok keeps unrepaired") << unrepaired << "ok" << unrepaired;
    }

    void radioButtonsOnOpening()
    {
        QFETCH(int, left);
        QFETCH(QString, status);
        QFETCH(int, shown);
        reg().table.setCell(colStatus, 2, status);

        // The previous use leaves the buttons set by hand, then cancels.
        edit(1, [left](QWidget *dialog) {
            // Ticket 1 has status "-", which clears both buttons on opening, so None needs no
            // click.
            if (Radio(left) == Radio::Ready)
                click(dialog, "RadioButton1");
            if (Radio(left) == Radio::Unrepaired)
                click(dialog, "RadioButton2");
            clickLater(dialog, "BitBtn2");
        });
        const Shown seen = edit(2, [](QWidget *dialog) { clickLater(dialog, "BitBtn2"); });
        TOLVIK_VERIFY_ALL_ANSWERED(*m_answerer);
        QCOMPARE(seen.ready, Radio(shown) == Radio::Ready);
        QCOMPARE(seen.unrepaired, Radio(shown) == Radio::Unrepaired);
        // Both openings end in Cancel, so no save may have happened.
        QVERIFY(m_recorder->saves.isEmpty());
    }

    void leavingWithoutOkWritesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("title bar") << "close";
    }

    void leavingWithoutOkWritesNothing()
    {
        QFETCH(QString, how);
        const RowCells before = reg().table.rowCells(1);
        bool stayedOpen = false;
        edit(1, [how, &stayedOpen](QWidget *dialog) {
            auto *edit = dialog->findChild<QLineEdit *>("Edit1");
            QTest::keyClicks(edit, "changed");
            click(dialog, "RadioButton2");
            click(dialog, "CheckBox1");
            // Neither Enter nor Esc is bound to a button of this window.
            QTest::keyClick(edit, Qt::Key_Return);
            QTest::keyClick(edit, Qt::Key_Escape);
            // Read before the closing call queued below can run, so it shows whether Enter or Esc
            // had already closed the window.
            stayedOpen = dialog->isVisible();
            // Both ways of leaving wait until the handler has returned to the event loop.
            if (how == "cancel")
                clickLater(dialog, "BitBtn2");
            else
                QMetaObject::invokeMethod(dialog, "close", Qt::QueuedConnection);
        });
        TOLVIK_VERIFY_ALL_ANSWERED(*m_answerer);
        QVERIFY(stayedOpen);
        QCOMPARE(reg().table.rowCells(1), before);
        QVERIFY(m_recorder->saves.isEmpty());
    }

    void rowWithoutTicketIsRefused()
    {
        // The answer is set up first because the call below does not return until the message box
        // is closed. The edit helper is not used, as no edit dialog should appear.
        m_answerer->pressInMessageBox("OK");
        reg().vars.SelectedRow = 4;
        m_dialog->editSelectedTicket();
        TOLVIK_VERIFY_ALL_ANSWERED(*m_answerer);
        QCOMPARE(m_answerer->messageTexts(), QStringList {"Данное поле-пустое!"});
        QCOMPARE(m_answerer->messageBoxes().front().title, QStringLiteral("Tolvik"));
        QVERIFY(m_recorder->saves.isEmpty());
        // The refusal must not put anything into the empty row.
        QVERIFY(reg().table.rowCells(4) == RowCells());
    }

    void tabOrderStartsWithTheRadioButtons()
    {
        QStringList order;
        QWidget *first = m_dialog->findChild<QWidget *>("RadioButton2");
        QWidget *widget = first;
        // The focus chain is a ring, so the walk ends when it is back at its start. Starting from
        // RadioButton2 fixes where the list begins; the test checks the order around the ring, not
        // which widget has the focus on opening.
        do {
            // The chain also holds widgets that Tab skips, such as labels; the policy bit filters
            // them out.
            if (widget->focusPolicy() & Qt::TabFocus)
                order << widget->objectName();
            widget = widget->nextInFocusChain();
        } while (widget != first);
        QCOMPARE(order,
                 (QStringList {"RadioButton2", "RadioButton1", "Edit1", "Edit2", "Edit3", "Edit5",
                               "Edit6", "Edit4", "Edit7", "Edit8", "CheckBox1", "BitBtn1",
                               "BitBtn2", "Button1"}));
    }
};

TOLVIK_TEST_CLASS(EditTicketDialogTest)
#include "test_EditTicketDialog.moc"
