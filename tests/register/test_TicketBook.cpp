// The ticket book: every change it makes is saved at once, a failed save is announced and
// keeps the change in memory, and a refused change neither changes nor saves anything.
#include "TestMain.h"
#include "TestSupport.h"
#include "register/TicketBook.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace tickets;

namespace {

// Puts the same four kinds of change through a TicketBook twice, once where base.dat can be
// written and once where a folder blocks it, then tries changes the book must turn down.
// addChanges() gives both runs their rows, make() carries out the change, and signal spies count
// the saves tried and failed. Each run starts from two tickets that fillTwoTickets() puts straight
// into memory without a save, so what the spies count comes from the change alone.
enum class Change { TakeIn, Outcome, Deletion, ReceiptLines };

// Enough for takeIn() to accept; a lone "-" passes as the phone.
tickets::Entry filledEntry()
{
    tickets::Entry entry;
    entry.clientName = QStringLiteral("Петров");
    entry.clientPhone = QStringLiteral("-");
    entry.model = QStringLiteral("C55");
    entry.imei = QStringLiteral("4411");
    return entry;
}

// Two tickets, numbered 1 and 2, the next number 3.
void fillTwoTickets(TicketBook &book)
{
    for (int row = 1; row <= 2; ++row) {
        book.table().setCell(colTicketNo, row, QString::number(row));
        book.table().setCell(colClientName, row, QStringLiteral("клиент %1").arg(row));
    }
    // Writing cells does not go through the book's own changes, so the count and the next number
    // are set by hand to agree with the rows.
    book.vars().RecordCount = 2;
    book.vars().NextTicketNo = 3;
    book.vars().TodayText = QStringLiteral("24.12.2026");
}

// A failing QVERIFY returns only from this function, so callers must ask currentTestFailed()
// before they go on.
void make(TicketBook &book, Change change)
{
    switch (change) {
    case Change::TakeIn:
        // An empty result means the ticket was accepted; a refusal would come back as a value.
        QVERIFY(!book.takeIn(filledEntry()));
        break;
    case Change::Outcome: {
        // Starts from what row 2 already holds, so only the two fields set below differ.
        TicketOutcome outcome = readOutcome(book.table(), 2);
        outcome.handedBack = true;
        outcome.readiness = Readiness::Ready;
        book.recordOutcome(2, outcome);
        break;
    }
    case Change::Deletion:
        QVERIFY(book.deleteTicket(1));
        break;
    case Change::ReceiptLines:
        book.setReceiptLines(QStringLiteral("Фирма"), QStringLiteral("Мастер"),
                             QStringLiteral("Тел."));
        break;
    }
}

void addChanges()
{
    QTest::addColumn<Change>("change");
    QTest::newRow("take in") << Change::TakeIn;
    QTest::newRow("outcome") << Change::Outcome;
    QTest::newRow("deletion") << Change::Deletion;
    QTest::newRow("receipt lines") << Change::ReceiptLines;
}

} // namespace

// The macro specializes a Qt template, which cannot be done inside the unnamed namespace above.
Q_DECLARE_METATYPE(Change)

class TicketBookTest : public QObject
{
    Q_OBJECT
private slots:
    void everyChangeIsSaved_data() { addChanges(); }
    void everyChangeIsSaved();
    void failedSaveIsAnnounced_data() { addChanges(); }
    void failedSaveIsAnnounced();
    void refusedChangesSaveNothing();
};

void TicketBookTest::everyChangeIsSaved()
{
    QFETCH(Change, change);
    testsupport::WorkingFolder folder;
    TicketBook book;
    fillTwoTickets(book);
    QSignalSpy attempts(&book, &TicketBook::saveAttempted);
    QSignalSpy failures(&book, &TicketBook::saveFailed);

    make(book, change);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(attempts.size(), 1);
    QCOMPARE(failures.size(), 0);
    // A second book reads the file afresh, so the comparison is with what reached the disk, not
    // with the first book's memory.
    TicketBook reread;
    QCOMPARE(reread.open(), RegisterFile::OpenResult::Opened);
    QCOMPARE(reread.vars().RecordCount, book.vars().RecordCount);
    QCOMPARE(reread.vars().NextTicketNo, book.vars().NextTicketNo);
    QCOMPARE(reread.vars().ReceiptMaster, book.vars().ReceiptMaster);
    // Goes one row past the last ticket. After the deletion one ticket is left, and row 2 must
    // match too, so a leftover record would show.
    for (int row = 1; row <= book.vars().RecordCount + 1; ++row)
        QCOMPARE(reread.table().rowCells(row), book.table().rowCells(row));
}

void TicketBookTest::failedSaveIsAnnounced()
{
    QFETCH(Change, change);
    testsupport::WorkingFolder folder;
    // A folder where the register should be: no save can replace it.
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("base.dat")));
    TicketBook book;
    fillTwoTickets(book);
    // Copies, not references: they have to keep the state from before the change.
    const ProgramVariables varsBefore = book.vars();
    const RowCells rowBefore = book.table().rowCells(2);
    QSignalSpy failures(&book, &TicketBook::saveFailed);

    make(book, change);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(failures.size(), 1);
    // The change stays in memory, for the next save to write.
    const bool changed = book.vars().RecordCount != varsBefore.RecordCount
        || book.vars().ReceiptFirm != varsBefore.ReceiptFirm
        || book.table().rowCells(2) != rowBefore;
    // Each change shows in at least one part: take in and deletion in RecordCount, the outcome in
    // row 2, the receipt lines in ReceiptFirm.
    QVERIFY(changed);
    QVERIFY(QFileInfo(folder.file(QStringLiteral("base.dat"))).isDir());
}

void TicketBookTest::refusedChangesSaveNothing()
{
    testsupport::WorkingFolder folder;
    TicketBook book;
    fillTwoTickets(book);
    QSignalSpy attempts(&book, &TicketBook::saveAttempted);

    tickets::Entry noName = filledEntry();
    noName.clientName.clear();
    const std::optional<tickets::IntakeRefusal> refusal = book.takeIn(noName);
    QVERIFY(refusal);
    QCOMPARE(refusal->missingField, std::optional(tickets::Field::ClientName));
    // With two tickets, 3 is just past the last row and 0 just before the first.
    QVERIFY(!book.deleteTicket(3));
    QVERIFY(!book.deleteTicket(0));

    QCOMPARE(attempts.size(), 0);
    QCOMPARE(book.vars().RecordCount, 2);
    QCOMPARE(book.vars().NextTicketNo, 3);
    // Row 3 is where the refused ticket would have gone, so it must still be empty.
    QCOMPARE(book.table().rowCells(3), RowCells {});
    QCOMPARE(book.table().cell(colTicketNo, 1), QStringLiteral("1"));
    // No file at all: neither the refusals nor the filling of the table wrote one.
    QVERIFY(!QFileInfo::exists(folder.file(QStringLiteral("base.dat"))));
}

TOLVIK_TEST_CLASS(TicketBookTest)
#include "test_TicketBook.moc"
