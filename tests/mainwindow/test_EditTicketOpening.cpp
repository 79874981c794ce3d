// Editing a ticket from the main window: the double click on the grid, the dialog, and the
// register file afterwards.
#include "MainWindowHarness.h"
#include "TestMain.h"
#include "register/TicketRecord.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace tickets;
using testsupport::ModalAnswerer;

namespace {

// Opens the edit dialog by double clicks on the main window's grid and checks what reaches the
// table and base.dat. Before each test a register of three generated records is written and the
// clock is set; start then builds the windows from that file. A test installs a handler for the
// dialog before the double click, and the handler reads or changes the controls and arranges how
// the dialog closes. Results are compared with the same generated records, for the untouched ones
// byte for byte.
constexpr int kTickets = 3;

TicketRecord fixtureRecord(int number)
{
    TicketRecord record;
    // Column and ticket number go into each text, such as "к3-2" for column 3 of ticket 2, so a
    // value in the wrong place is recognised. The lines below replace the cells that need a
    // particular form.
    for (int c = 0; c < kColumnCount; ++c)
        record.cells[c] = QStringLiteral("к%1-%2").arg(c).arg(number);
    record.cells[colTicketNo] = QString::number(number);
    // With this status and no return date the dialog opens with the check box and both radio
    // buttons off, which the first test relies on.
    record.cells[colStatus] = QStringLiteral("-");
    record.cells[colReturnDate].clear();
    record.receiptLines.firm = QStringLiteral("Фирма");
    record.receiptLines.master = QStringLiteral("Мастер");
    record.receiptLines.contacts = QStringLiteral("Контакты");
    // Every record carries the same counter, 4, one past the last ticket.
    record.nextTicketNo = kTickets + 1;
    return record;
}

QByteArray encoded(const TicketRecord &record)
{
    // encodeRecord writes into memory the caller provides, so the buffer has its full size
    // beforehand. The zero fill gives bytes that are not written a fixed value.
    QByteArray bytes(kRecordSize, '\0');
    encodeRecord(record, bytes.data());
    return bytes;
}

QByteArray fixtureFile()
{
    QByteArray file;
    for (int n = 1; n <= kTickets; ++n)
        file += encoded(fixtureRecord(n));
    return file;
}

TicketRecord recordInFile(int index)
{
    // The index counts from 0 while table rows count from 1: recordInFile(1) is the ticket in row
    // 2.
    return decodeRecord(testsupport::readFile("base.dat").mid(index * kRecordSize, kRecordSize));
}

// Copies of the dialog's state, taken while it is open, so the test can check them after the
// double click has returned.
struct Shown
{
    QString client;
    bool handedBack = false;
    bool ready = false;
    bool unrepaired = false;
};

Shown readShown(QWidget *dialog)
{
    return {dialog->findChild<QLineEdit *>("Edit1")->text(),
            dialog->findChild<QCheckBox *>("CheckBox1")->isChecked(),
            dialog->findChild<QRadioButton *>("RadioButton1")->isChecked(),
            dialog->findChild<QRadioButton *>("RadioButton2")->isChecked()};
}

void clickLater(QWidget *dialog, const char *name)
{
    ModalAnswerer::clickLater(dialog->findChild<QPushButton *>(name));
}

} // namespace

class EditTicketOpeningTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<testsupport::MainWindowHarness> m_app;
    ModalAnswerer *m_answerer = nullptr;

    // The windows over the fixture, the clock ticked once.
    void start()
    {
        // The form exists only after this call, so the tick has to follow it.
        m_app->createWindows();
        // Called directly instead of waiting for the timer, so the form has taken over the harness
        // clock's date before any dialog opens.
        m_app->form->Timer1Timer();
        QVERIFY(m_app->showMainWindow());
    }

    mainwindow::TicketGrid *grid() { return m_app->grid; }
    void clickRow(int row, Qt::KeyboardModifiers modifiers = {})
    {
        m_app->clickRow(row, modifiers);
    }
    void doubleClickRow(int row, Qt::KeyboardModifiers modifiers = {})
    {
        m_app->doubleClickRow(row, modifiers);
    }

private slots:
    void init()
    {
        m_app = std::make_unique<testsupport::MainWindowHarness>();
        m_answerer = &m_app->answerer;
        m_app->clock.set(QDateTime(QDate(2021, 3, 5), QTime(10, 30)));
        // Has to be on disk before start, which reads the register.
        QVERIFY(testsupport::writeFile("base.dat", fixtureFile()));
    }

    void cleanup()
    {
        m_app.reset();
        QCOMPARE(testsupport::visibleTopLevelWindows(), QStringList());
    }

    void okReachesTheFileAndTheNextStart()
    {
        start();
        Shown shown;
        m_answerer->handleWith([&shown](QWidget *dialog) {
            shown = readShown(dialog);
            QTest::mouseClick(dialog->findChild<QRadioButton *>("RadioButton1"), Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QCheckBox *>("CheckBox1"), Qt::LeftButton);
            auto *cost = dialog->findChild<QLineEdit *>("Edit7");
            // Emptied first, because the typed text would otherwise be added to the cost already
            // there.
            cost->clear();
            QTest::keyClicks(cost, "150");
            clickLater(dialog, "BitBtn1");
        });
        doubleClickRow(2);
        TOLVIK_VERIFY_ALL_ANSWERED(*m_answerer);
        QCOMPARE(shown.client, fixtureRecord(2).cells[colClientName]);
        QVERIFY(!shown.handedBack && !shown.ready && !shown.unrepaired);

        // Three cells may differ from the fixture: the status from the radio button, the return
        // date from the clock and the typed cost. The rest must come back unchanged.
        RowCells expected = fixtureRecord(2).cells;
        expected[colStatus] = QStringLiteral("OK");
        expected[colReturnDate] = QStringLiteral("05.03.2021");
        expected[colCost] = QStringLiteral("150");
        QCOMPARE(m_app->form->table().rowCells(2), expected);

        const QByteArray file = testsupport::readFile("base.dat");
        QCOMPARE(file.size(), qsizetype(kTickets * kRecordSize));
        QCOMPARE(recordInFile(1).cells, expected);
        // The records before and after the edited one keep their exact bytes, so the edit replaced
        // one record in its place.
        QCOMPARE(file.left(kRecordSize), encoded(fixtureRecord(1)));
        QCOMPARE(file.mid(2 * kRecordSize), encoded(fixtureRecord(3)));

        // The first window is gone before the next is built, so the values shown from here on can
        // only come from the file.
        m_app->mainWindow.reset();
        start();
        QCOMPARE(m_app->form->table().rowCells(2), expected);
        m_answerer->handleWith([&shown](QWidget *dialog) {
            shown = readShown(dialog);
            clickLater(dialog, "BitBtn2");
        });
        doubleClickRow(2);
        TOLVIK_VERIFY_ALL_ANSWERED(*m_answerer);
        // The stored "OK" and return date turn back into the selected radio button and the ticked
        // check box.
        QVERIFY(shown.ready && !shown.unrepaired && shown.handedBack);
    }

    void handBackDateFollowsTheClock()
    {
        start();
        m_answerer->handleWith([](QWidget *dialog) {
            QTest::mouseClick(dialog->findChild<QCheckBox *>("CheckBox1"), Qt::LeftButton);
            clickLater(dialog, "BitBtn1");
        });
        doubleClickRow(1);
        QCOMPARE(m_app->form->table().cell(colReturnDate, 1), QStringLiteral("05.03.2021"));

        m_app->clock.set(m_app->clock.now().addDays(1));
        // The form learns of the new day by this tick. The second dialog changes nothing, but its
        // check box is still ticked, so OK dates the return again, from 05.03. to 06.03.
        m_app->form->Timer1Timer();
        m_answerer->handleWith([](QWidget *dialog) { clickLater(dialog, "BitBtn1"); });
        doubleClickRow(1);
        TOLVIK_VERIFY_ALL_ANSWERED(*m_answerer);
        QCOMPARE(m_app->form->table().cell(colReturnDate, 1), QStringLiteral("06.03.2021"));
        QCOMPARE(recordInFile(0).cells[colReturnDate], QStringLiteral("06.03.2021"));
    }

    void blockSelectionEditsItsBottomRow_data()
    {
        QTest::addColumn<bool>("onHeader");
        QTest::newRow("double click with Shift in the block") << false;
        QTest::newRow("double click on the header row") << true;
    }

    void blockSelectionEditsItsBottomRow()
    {
        QFETCH(bool, onHeader);
        start();
        // From row 3 up to row 1: the current row is the top one, the bottom one is 3.
        clickRow(3);
        clickRow(1, Qt::ShiftModifier);
        QString client;
        m_answerer->handleWith([&client](QWidget *dialog) {
            client = readShown(dialog).client;
            clickLater(dialog, "BitBtn2");
        });
        // Neither way may shrink the block: Shift extends it to row 1, where it already ends, and
        // the header row picks nothing. The dialog must show ticket 3 although row 1 is current.
        if (onHeader) {
            QHeaderView *header = grid()->horizontalHeader();
            m_app->doubleClick(header->viewport(), QPoint(header->sectionPosition(1) + 5, 5));
        } else {
            doubleClickRow(1, Qt::ShiftModifier);
        }
        TOLVIK_VERIFY_ALL_ANSWERED(*m_answerer);
        QCOMPARE(m_app->form->vars().SelectedRow, 3);
        QCOMPARE(client, fixtureRecord(3).cells[colClientName]);
    }

    void leavingWithoutOkWritesNothing_data()
    {
        QTest::addColumn<bool>("byTitleBar");
        QTest::newRow("Cancel") << false;
        QTest::newRow("title bar") << true;
    }

    void leavingWithoutOkWritesNothing()
    {
        QFETCH(bool, byTitleBar);
        start();
        m_answerer->handleWith([byTitleBar](QWidget *dialog) {
            // A text, a radio button and the check box are all changed first, so there is
            // something to discard.
            QTest::keyClicks(dialog->findChild<QLineEdit *>("Edit1"), "xyz");
            QTest::mouseClick(dialog->findChild<QRadioButton *>("RadioButton2"), Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QCheckBox *>("CheckBox1"), Qt::LeftButton);
            // The close is queued and runs once the handler has returned to the event loop, not in
            // the middle of it.
            if (byTitleBar)
                QMetaObject::invokeMethod(dialog, "close", Qt::QueuedConnection);
            else
                clickLater(dialog, "BitBtn2");
        });
        doubleClickRow(2);
        TOLVIK_VERIFY_ALL_ANSWERED(*m_answerer);
        QCOMPARE(m_app->form->table().rowCells(2), fixtureRecord(2).cells);
        QCOMPARE(testsupport::readFile("base.dat"), fixtureFile());
    }

    void rowWithoutTicketIsRefused()
    {
        start();
        m_answerer->pressInMessageBox("OK");
        // Row 5, with the empty row 4 between it and the last ticket. The selection still moves
        // there even though no dialog opens.
        doubleClickRow(kTickets + 2);
        TOLVIK_VERIFY_ALL_ANSWERED(*m_answerer);
        QCOMPARE(m_answerer->messageTexts(), QStringList {"Данное поле-пустое!"});
        QCOMPARE(m_app->form->vars().SelectedRow, kTickets + 2);
        QCOMPARE(testsupport::readFile("base.dat"), fixtureFile());
    }

    void emptyRegisterRefusesTheFirstRow()
    {
        QVERIFY(QFile::remove("base.dat"));
        m_answerer->pressInMessageBox("OK"); // the register file is not there yet
        start();
        // Queued after start, which has used up the first OK for its own message.
        m_answerer->pressInMessageBox("OK");
        doubleClickRow(1);
        TOLVIK_VERIFY_ALL_ANSWERED(*m_answerer);
        QCOMPARE(m_answerer->messageTexts(),
                 (QStringList {"Ошибка при открытии базы.", "Данное поле-пустое!"}));
        // Neither the failed open nor the refused edit may create the file.
        QVERIFY(!QFile::exists("base.dat"));
    }
};

TOLVIK_TEST_CLASS(EditTicketOpeningTest)
#include "test_EditTicketOpening.moc"
