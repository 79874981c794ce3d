// The register file against byte fixtures: layout, cuts, appending, and every failure path.
#include "RecordBytes.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "register/RegisterFile.h"
#include "register/TicketRecord.h"

#include <QDir>
#include <QTest>

using namespace tickets;
using testsupport::readFile;
using testsupport::WorkingFolder;
using testsupport::writeFile;

namespace {

// Fills the row after the last counted one, since table rows count from 1: with RecordCount at 1
// the cells go to row 2. RecordCount is raised last because the row is worked out from it. Cells
// past kColumnCount are dropped, and a shorter list leaves the remaining columns as they were.
void addTicket(TicketTable &table, ProgramVariables &vars, const QStringList &cells)
{
    const int row = vars.RecordCount + 1;
    for (int c = 0; c < kColumnCount && c < cells.size(); ++c)
        table.setCell(c, row, cells[c]);
    ++vars.RecordCount;
}

} // namespace

// Each test builds its own WorkingFolder, table and variables, then drives open and save on
// relative names such as base.dat and checks the bytes on disk. The RegisterFile object matters as
// much as the file: a failed open can make that same object refuse later saves. Tests about
// refusal therefore keep one object through all their steps, while others use a new RegisterFile()
// per call to show that nothing but the file carries the data.
class RegisterFileTest : public QObject
{
    Q_OBJECT
private slots:
    void saveWritesTheRecordLayout();
    void saveCutsTextsToFiftyCharacters();
    void emptyTableSavesAnEmptyFile();
    void saveStopsAtFirstRowWithoutTicketNumber();
    void openAppendsRecordsAndTakesLastRecordsVariables();
    void openTwiceAppendsTwice();
    // Qt Test calls the slot with the _data suffix first and then runs its partner once per row,
    // so the two names must stay in step.
    void openIgnoresTrailingPartialRecord_data();
    void openIgnoresTrailingPartialRecord();
    void emptyFileIsAnEmptyRegister();
    void openKeepsVariablesWhenNoRecord();
    void openReadsOverlongLengthAsFiftyBytes();
    void openSkipsRecordsWithoutTicketNumber();
    void foreignFileRoundTripsItsSignificantBytes();
    void missingFileIsReportedAndFirstSaveCreatesIt();
    void unreadableExistingFileIsNeverReplaced();
    void failedSaveLeavesOldFileAndNoTemporaryFile();
    void fullTableStopsReading();
    void failedStartRefusesSavesUntilTheFileIsGone_data();
    void failedStartRefusesSavesUntilTheFileIsGone();
    void failedReloadBeforeReadingKeepsSavesAllowed();
    void reloadFailingWhileReadingRefusesSaves();
    void linkIsFollowedToTheRegister();
};

// Checks the whole file byte for byte against records built by the recordbytes helpers, so a
// shifted field, a wrong length byte or a stray filler byte fails here.
void RegisterFileTest::saveWritesTheRecordLayout()
{
    WorkingFolder folder;
    TicketTable table;
    ProgramVariables vars;
    const QStringList first
        = recordbytes::ticket(QStringLiteral("1"), QStringLiteral("Иванов И.И."));
    const QStringList second = recordbytes::ticket(QStringLiteral("2"), QStringLiteral("Пётр"));
    addTicket(table, vars, first);
    addTicket(table, vars, second);
    vars.NextTicketNo = 3;
    vars.ReceiptFirm = QStringLiteral("ООО Ремонт, ул. Ленина 1");
    vars.ReceiptMaster = QStringLiteral("Сидоров С.С.");
    vars.ReceiptContacts = QStringLiteral("+7 900 000-00-00");

    RegisterFile file;
    QVERIFY(file.save(table, vars));

    // The last three texts of a record come from the program variables and not from the table row.
    // The first 15 texts of each ticket are therefore joined with this header, which gives 18
    // texts, and both records repeat the same header and the same next number, 3.
    const QStringList header = {vars.ReceiptFirm, vars.ReceiptMaster, vars.ReceiptContacts};
    const QByteArray expected = recordbytes::record(first.mid(0, 15) + header, 3)
        + recordbytes::record(second.mid(0, 15) + header, 3);
    QCOMPARE(readFile(QStringLiteral("base.dat")), expected);
}

void RegisterFileTest::saveCutsTextsToFiftyCharacters()
{
    WorkingFolder folder;
    TicketTable table;
    ProgramVariables vars;
    // 51 characters, one more than a field holds, with the X at the end to show which character is
    // lost.
    const QString longName = QString(50, QChar(u'Ж')) + QStringLiteral("X");
    QStringList cells = recordbytes::ticket(QStringLiteral("1"), longName);
    addTicket(table, vars, cells);
    vars.ReceiptFirm = QString(60, u'f');
    vars.NextTicketNo = 2;
    RegisterFile file;
    QVERIFY(file.save(table, vars));
    QCOMPARE(table.cell(colClientName, 1), longName); // memory keeps the whole text
    QCOMPARE(vars.ReceiptFirm.size(), 60);

    const QByteArray bytes = readFile(QStringLiteral("base.dat"));
    QCOMPARE(bytes.size(), kRecordSize);
    // A text takes 51 bytes, one for its length and 50 for its characters. The client name is the
    // second text, so its length is at 1 * 51 = 51 and its characters are at 52 to 101.
    QCOMPARE(int(uchar(bytes[51])), 50);
    // Each Ж is the single byte C6, as in Windows-1251, so 50 characters fill the field exactly.
    QCOMPARE(bytes.mid(52, 50), QByteArray(50, '\xC6'));
    // The receipt firm is the sixteenth text: 15 * 51 = 765. Its 60 characters in memory are
    // stored as 50.
    QCOMPARE(int(uchar(bytes[765])), 50);

    TicketTable reread;
    ProgramVariables readVars;
    QCOMPARE(RegisterFile().open(reread, readVars), RegisterFile::OpenResult::Opened);
    QCOMPARE(reread.cell(colClientName, 1), QString(50, QChar(u'Ж')));
    QCOMPARE(readVars.ReceiptFirm, QString(50, u'f'));
    QCOMPARE(readVars.NextTicketNo, 2);
}

void RegisterFileTest::emptyTableSavesAnEmptyFile()
{
    WorkingFolder folder;
    // Old contents of another size make sure that a length of 0 comes from the save and not from a
    // file that was never there.
    QVERIFY(writeFile(QStringLiteral("base.dat"), QByteArray(2000, 'x')));
    TicketTable table;
    ProgramVariables vars;
    // The next number and the receipt texts are stored only inside ticket records. With no ticket
    // there is nowhere to put them, so the 9 and the master's name do not survive this save.
    vars.NextTicketNo = 9;
    vars.ReceiptMaster = QStringLiteral("Мастер");
    // No open came before on this object, and the save still replaces the existing file: refusal
    // needs a failed open first, not merely the lack of one.
    QVERIFY(RegisterFile().save(table, vars));
    QCOMPARE(QFileInfo(QStringLiteral("base.dat")).size(), 0);

    // The next start then begins with the start values.
    TicketTable reread;
    ProgramVariables fresh;
    // A file of zero bytes counts as Opened, not Missing.
    QCOMPARE(RegisterFile().open(reread, fresh), RegisterFile::OpenResult::Opened);
    QCOMPARE(fresh.RecordCount, 0);
    QCOMPARE(fresh.NextTicketNo, 1);
    QVERIFY(fresh.ReceiptMaster.isEmpty());
}

void RegisterFileTest::saveStopsAtFirstRowWithoutTicketNumber()
{
    WorkingFolder folder;
    TicketTable table;
    ProgramVariables vars;
    // Only addTicket raises RecordCount, so it stays at 1 while rows 2 and 3 are filled by hand
    // below.
    addTicket(table, vars, recordbytes::ticket(QStringLiteral("1"), QStringLiteral("A")));
    table.setCell(colClientName, 2, QStringLiteral("no number"));
    // Row 3 has a number but stands after the gap in row 2, so it must not reach the file either:
    // one record is expected, not two.
    table.setCell(colTicketNo, 3, QStringLiteral("3"));
    QVERIFY(RegisterFile().save(table, vars));
    QCOMPARE(QFileInfo(QStringLiteral("base.dat")).size(), kRecordSize);
}

void RegisterFileTest::openAppendsRecordsAndTakesLastRecordsVariables()
{
    WorkingFolder folder;
    // Records that disagree (not made by this program): the last record's values count.
    const QByteArray bytes
        = recordbytes::record(recordbytes::ticket("7", "Первый", "Firm A", "Master A", "1"), 8)
        + recordbytes::record(recordbytes::ticket("8", "Второй", "Firm B", "", "2"), 12);
    QVERIFY(writeFile(QStringLiteral("base.dat"), bytes));

    TicketTable table;
    ProgramVariables vars;
    // Set beforehand to show that an empty text in the last record overwrites the value in memory
    // instead of leaving it alone.
    vars.ReceiptMaster = QStringLiteral("old master");
    QCOMPARE(RegisterFile().open(table, vars), RegisterFile::OpenResult::Opened);
    QCOMPARE(vars.RecordCount, 2);
    QCOMPARE(table.cell(colTicketNo, 1), QStringLiteral("7"));
    QCOMPARE(table.cell(colClientName, 2), QStringLiteral("Второй"));
    // The kit is not passed to the helper above; the value is the helper's own default, here to
    // prove that a column in the middle of the record is read too.
    QCOMPARE(table.cell(colKit, 2), QStringLiteral("ТА;АКБ"));
    QCOMPARE(table.cell(colTicketNo, 3), QString());
    // 12 comes from the second record and not from the 8 in the first. Firm, master and contacts
    // follow the same rule, even where the last record's text is empty.
    QCOMPARE(vars.NextTicketNo, 12);
    QCOMPARE(vars.ReceiptFirm, QStringLiteral("Firm B"));
    QCOMPARE(vars.ReceiptMaster, QString());
    QCOMPARE(vars.ReceiptContacts, QStringLiteral("2"));
}

void RegisterFileTest::openTwiceAppendsTwice()
{
    WorkingFolder folder;
    QVERIFY(writeFile(QStringLiteral("base.dat"),
                      recordbytes::record(recordbytes::ticket("1", "A"), 3)
                          + recordbytes::record(recordbytes::ticket("2", "B"), 3)));
    TicketTable table;
    ProgramVariables vars;
    // The same object is opened again and again, so the test also shows that a finished read does
    // not get in the way of the next one.
    RegisterFile file;
    for (int i = 0; i < 3; ++i)
        QCOMPARE(file.open(table, vars), RegisterFile::OpenResult::Opened);
    // Three opens of a file with two records give 3 * 2 = 6 rows. Tickets with equal numbers are
    // neither merged nor replaced.
    QCOMPARE(vars.RecordCount, 6);
    const QStringList numbers = {"1", "2", "1", "2", "1", "2"};
    for (int row = 1; row <= 6; ++row)
        QCOMPARE(table.cell(colTicketNo, row), numbers[row - 1]);
    // The next save writes all of them.
    QVERIFY(file.save(table, vars));
    QCOMPARE(QFileInfo(QStringLiteral("base.dat")).size(), 6 * kRecordSize);
}

void RegisterFileTest::openIgnoresTrailingPartialRecord_data()
{
    // The two rows are the ends of the range. The next number takes the 4 bytes from 920, so a
    // record has 924 bytes and 923 is one short of a whole one.
    QTest::addColumn<int>("extraBytes");
    QTest::newRow("1") << 1;
    QTest::newRow("923") << 923;
}

void RegisterFileTest::openIgnoresTrailingPartialRecord()
{
    QFETCH(int, extraBytes);
    WorkingFolder folder;
    QByteArray bytes = recordbytes::record(recordbytes::ticket("1", "A"), 2)
        + recordbytes::record(recordbytes::ticket("2", "B"), 5);
    // With 923 bytes the cut record still has its firm text and the low byte of its 99, so a
    // reader that took fields before checking the length would show it in the checks below.
    bytes += recordbytes::record(recordbytes::ticket("3", "C", "partial"), 99).left(extraBytes);
    QVERIFY(writeFile(QStringLiteral("base.dat"), bytes));
    TicketTable table;
    ProgramVariables vars;
    QCOMPARE(RegisterFile().open(table, vars), RegisterFile::OpenResult::Opened);
    QCOMPARE(vars.RecordCount, 2);
    // 5 is the next number of the second record, the last whole one.
    QCOMPARE(vars.NextTicketNo, 5);
    QVERIFY(vars.ReceiptFirm.isEmpty());
}

// An empty table is saved as a file of zero bytes, so such a file has to open without error and
// without rows.
void RegisterFileTest::emptyFileIsAnEmptyRegister()
{
    WorkingFolder folder;
    QVERIFY(writeFile(QStringLiteral("base.dat"), {}));
    TicketTable table;
    ProgramVariables vars;
    QCOMPARE(RegisterFile().open(table, vars), RegisterFile::OpenResult::Opened);
    QCOMPARE(vars.RecordCount, 0);
}

void RegisterFileTest::openKeepsVariablesWhenNoRecord()
{
    WorkingFolder folder;
    // 100 bytes are less than one record, so no ticket is read. The filler is not zero, so any
    // value wrongly taken from it would differ from the ones set below.
    QVERIFY(writeFile(QStringLiteral("base.dat"), QByteArray(100, '\x07')));
    TicketTable table;
    ProgramVariables vars;
    vars.NextTicketNo = 42;
    vars.ReceiptFirm = QStringLiteral("kept");
    QCOMPARE(RegisterFile().open(table, vars), RegisterFile::OpenResult::Opened);
    QCOMPARE(vars.NextTicketNo, 42);
    QCOMPARE(vars.ReceiptFirm, QStringLiteral("kept"));
}

void RegisterFileTest::openReadsOverlongLengthAsFiftyBytes()
{
    WorkingFolder folder;
    // The 'Z' fills the unused bytes after each text, which makes visible how far the reader goes.
    QByteArray bytes = recordbytes::record(recordbytes::ticket("1", "x"), 2, 'Z');
    bytes[51] = char(255); // client name claims 255 bytes: only its field's 50 are read
    QVERIFY(writeFile(QStringLiteral("base.dat"), bytes));
    TicketTable table;
    ProgramVariables vars;
    QCOMPARE(RegisterFile().open(table, vars), RegisterFile::OpenResult::Opened);
    // The field holds the x at byte 52 and then 49 fillers up to byte 101: 1 + 49 = 50 characters.
    QCOMPARE(table.cell(colClientName, 1), QStringLiteral("x") + QString(49, u'Z'));
    // The phone's field starts at 102 whatever the name's length byte says. A reader that moved on
    // by 255 bytes would not find this text.
    QCOMPARE(table.cell(colClientPhone, 1), QStringLiteral("-"));
}

void RegisterFileTest::openSkipsRecordsWithoutTicketNumber()
{
    WorkingFolder folder;
    const QByteArray bytes = recordbytes::record(recordbytes::ticket("1", "A"), 4)
        + recordbytes::record(recordbytes::ticket("", "no number", "skipped firm"), 77)
        + recordbytes::record(recordbytes::ticket("3", "C", "firm"), 4);
    QVERIFY(writeFile(QStringLiteral("base.dat"), bytes));
    TicketTable table;
    ProgramVariables vars;
    QCOMPARE(RegisterFile().open(table, vars), RegisterFile::OpenResult::Opened);
    // Three records give two rows, and the third record lands in row 2: a skipped record leaves no
    // blank row, at which a later save would stop.
    QCOMPARE(vars.RecordCount, 2);
    QCOMPARE(table.cell(colClientName, 2), QStringLiteral("C"));
    // The last record has a ticket number, so its 4 and its firm must remain, not the 77 and the
    // firm of the skipped one.
    QCOMPARE(vars.NextTicketNo, 4);
    QCOMPARE(vars.ReceiptFirm, QStringLiteral("firm"));
}

void RegisterFileTest::foreignFileRoundTripsItsSignificantBytes()
{
    WorkingFolder folder;
    // Another program's file: tails after the texts and the gap hold leftovers.
    QByteArray first
        = recordbytes::record(recordbytes::ticket("10", "Клиент", "Ф", "М", "К"), 11, '\xAB');
    QByteArray second
        = recordbytes::record(recordbytes::ticket("11", "Другой", "Ф", "М", "К"), 11, '\x5A');
    QVERIFY(writeFile(QStringLiteral("base.dat"), first + second));

    TicketTable table;
    ProgramVariables vars;
    RegisterFile file;
    QCOMPARE(file.open(table, vars), RegisterFile::OpenResult::Opened);
    QVERIFY(file.save(table, vars));
    const QByteArray written = readFile(QStringLiteral("base.dat"));
    QCOMPARE(written.size(), 2 * kRecordSize);
    // The written records cannot equal the old ones as they stand, since the fillers AB and 5A are
    // gone, so only the bytes that carry meaning are compared here.
    QCOMPARE(recordbytes::significant(written.left(kRecordSize)), recordbytes::significant(first));
    QCOMPARE(recordbytes::significant(written.mid(kRecordSize)), recordbytes::significant(second));
    // No leftover of any other text is written: tails and the gap are zero.
    QCOMPARE(written,
             recordbytes::record(recordbytes::ticket("10", "Клиент", "Ф", "М", "К"), 11)
                 + recordbytes::record(recordbytes::ticket("11", "Другой", "Ф", "М", "К"), 11));
}

void RegisterFileTest::missingFileIsReportedAndFirstSaveCreatesIt()
{
    WorkingFolder folder;
    TicketTable table;
    ProgramVariables vars;
    RegisterFile file;
    // Missing is kept apart from Failed because the two lead to opposite outcomes: after Missing
    // the same object may save, after a failed first read it may not.
    QCOMPARE(file.open(table, vars), RegisterFile::OpenResult::Missing);
    // Opening must not create the file as a side effect.
    QVERIFY(!QFile::exists(QStringLiteral("base.dat")));
    QCOMPARE(vars.NextTicketNo, 1);
    addTicket(table, vars, recordbytes::ticket("1", "A"));
    vars.NextTicketNo = 2;
    QVERIFY(file.save(table, vars));
    QCOMPARE(QFileInfo(QStringLiteral("base.dat")).size(), kRecordSize);
    // The next ticket number is a little-endian 32-bit integer at byte 920, after 18 texts of 51
    // bytes (918) and a gap of 2.
    QCOMPARE(qFromLittleEndian<qint32>(readFile(QStringLiteral("base.dat")).constData() + 920), 2);
}

void RegisterFileTest::unreadableExistingFileIsNeverReplaced()
{
    WorkingFolder folder;
    // A folder in place of the file cannot be opened as a register, even by root.
    QVERIFY(QDir().mkdir(QStringLiteral("base.dat")));
    // The file inside would reveal a save that cleared the folder away to make room for itself.
    QVERIFY(writeFile(QStringLiteral("base.dat/inside"), "kept"));
    TicketTable table;
    ProgramVariables vars;
    RegisterFile file;
    QCOMPARE(file.open(table, vars), RegisterFile::OpenResult::Failed);
    addTicket(table, vars, recordbytes::ticket("1", "A"));
    QVERIFY(!file.save(table, vars));
    // The second attempt shows that a refused save does not lift the refusal.
    QVERIFY(!file.save(table, vars));
    QVERIFY(QFileInfo(QStringLiteral("base.dat")).isDir());
    QCOMPARE(readFile(QStringLiteral("base.dat/inside")), QByteArray("kept"));
}

void RegisterFileTest::failedSaveLeavesOldFileAndNoTemporaryFile()
{
    WorkingFolder folder;
    QVERIFY(QDir().mkdir(QStringLiteral("sub")));
    const QByteArray old = recordbytes::record(recordbytes::ticket("1", "old"), 2);
    QVERIFY(writeFile(QStringLiteral("sub/base.dat"), old));
    TicketTable table;
    ProgramVariables vars;
    addTicket(table, vars, recordbytes::ticket("1", "new"));
    // The file's folder vanishes between reading and saving: the save cannot create its copy.
    RegisterFile file(QStringLiteral("gone/base.dat"));
    // This object has not tried to open anything, so the refusal comes from the failed write
    // itself.
    QVERIFY(!file.save(table, vars));
    QCOMPARE(readFile(QStringLiteral("sub/base.dat")), old);
    // Hidden files are listed too, so a temporary file whose name starts with a dot would show up.
    QCOMPARE(QDir(QStringLiteral("sub")).entryList(QDir::Files | QDir::Hidden),
             QStringList {QStringLiteral("base.dat")});
}

void RegisterFileTest::fullTableStopsReading()
{
    WorkingFolder folder;
    TicketTable table;
    ProgramVariables vars;
    // The count alone is set and the rows before it stay empty, which saves filling the whole
    // table: open places new records by RecordCount.
    vars.RecordCount = kMaxTickets - 1; // one row of room left
    QVERIFY(writeFile(QStringLiteral("base.dat"),
                      recordbytes::record(recordbytes::ticket("1", "fits"), 5)
                          + recordbytes::record(recordbytes::ticket("2", "no room"), 6)));
    RegisterFile file;
    QCOMPARE(file.open(table, vars), RegisterFile::OpenResult::Failed);
    // The first record is kept in the last row although the open as a whole failed.
    QCOMPARE(vars.RecordCount, kMaxTickets);
    QCOMPARE(table.cell(colClientName, kMaxTickets), QStringLiteral("fits"));
    // The record that fitted carries the number 5, yet the variables keep their start value: they
    // are taken over only when the read is complete.
    QCOMPARE(vars.NextTicketNo, 1);
    QVERIFY(!file.save(table, vars)); // the partly read register never replaces the file
}

// A start-up that could not read base.dat (a folder stands in its place) refuses saves
// while something may still hold tickets there; once nothing is there, the save creates it.
void RegisterFileTest::failedStartRefusesSavesUntilTheFileIsGone_data()
{
    // Names what happens to the folder between the failed open and the save; the test body
    // compares against these exact words.
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("registerAt"); // where the saved register is
    // Refused rows leave registerAt empty because the test returns before it is used.
    QTest::newRow("left as it is") << "left" << false << QString();
    QTest::newRow("removed") << "removed" << true << "base.dat";
    // A link whose target does not exist holds no tickets, so the save may go ahead, and it
    // creates the target.
    QTest::newRow("replaced by a dangling link") << "link" << true << "target.dat";
    // A successful open on the same object lifts the refusal, since the table then holds what the
    // file holds.
    QTest::newRow("replaced by a register and read again") << "reread" << true << "base.dat";
    // The new file may hold tickets that the table has never seen, so being a proper register is
    // not enough; it has to be read first.
    QTest::newRow("replaced by a register, not read") << "replaced" << false << QString();
}

void RegisterFileTest::failedStartRefusesSavesUntilTheFileIsGone()
{
    QFETCH(QString, then);
    QFETCH(bool, saved);
    QFETCH(QString, registerAt);
#ifdef _WIN32
    if (then == u"link")
        QSKIP("QFile::link makes a shell shortcut on Windows, not a link of the file system");
#endif
    WorkingFolder folder;
    QVERIFY(QDir().mkdir(QStringLiteral("base.dat")));
    TicketTable table;
    ProgramVariables vars;
    RegisterFile file;
    QCOMPARE(file.open(table, vars), RegisterFile::OpenResult::Failed);
    QVERIFY(file.savesRefused());

    const QByteArray stored = recordbytes::record(recordbytes::ticket("1", "stored"), 2);
    // rmdir removes only empty folders, which is why nothing is put inside this one.
    if (then != u"left")
        QVERIFY(QDir().rmdir(QStringLiteral("base.dat")));
    if (then == u"link")
        QVERIFY(QFile::link(QStringLiteral("target.dat"), QStringLiteral("base.dat")));
    if (then == u"reread" || then == u"replaced")
        QVERIFY(writeFile(QStringLiteral("base.dat"), stored));
    if (then == u"reread")
        QCOMPARE(file.open(table, vars), RegisterFile::OpenResult::Opened);

    // After "reread" the stored ticket is in row 1 and this one goes to row 2; in the other cases
    // it is the only row.
    addTicket(table, vars, recordbytes::ticket("9", "new"));
    QCOMPARE(file.save(table, vars), saved);
    // The second save must end as the first did: an allowed save leaves the object able to save
    // again, and a refused one leaves it refusing.
    QCOMPARE(file.save(table, vars), saved);
    if (!saved) {
        QVERIFY(then == u"left" ? QFileInfo(QStringLiteral("base.dat")).isDir()
                                : readFile(QStringLiteral("base.dat")) == stored);
        return;
    }
    const QByteArray bytes = readFile(registerAt);
    QCOMPARE(bytes.size(), vars.RecordCount * kRecordSize);
    // The last record begins with the length and text of its ticket number: 1, then 9. With two
    // records it starts at byte 924, with one at byte 0. The literal is split because "\x019"
    // would be read as one hexadecimal escape.
    QCOMPARE(bytes.mid((vars.RecordCount - 1) * kRecordSize, 2),
             QByteArray("\x01"
                        "9"));
    if (then == u"link")
        QVERIFY(QFileInfo(QStringLiteral("base.dat")).isSymLink());
}

// "Загрузить" that cannot even open the file after a complete start-up read added nothing:
// the table still holds every stored ticket, so saves go on.
void RegisterFileTest::failedReloadBeforeReadingKeepsSavesAllowed()
{
    WorkingFolder folder;
    QVERIFY(writeFile(QStringLiteral("base.dat"),
                      recordbytes::record(recordbytes::ticket("1", "A"), 2)));
    TicketTable table;
    ProgramVariables vars;
    RegisterFile file;
    QCOMPARE(file.open(table, vars), RegisterFile::OpenResult::Opened);
    QVERIFY(QFile::rename(QStringLiteral("base.dat"), QStringLiteral("away.dat")));
    // A folder under the register's name makes the next open fail before a single record is read.
    QVERIFY(QDir().mkdir(QStringLiteral("base.dat")));
    QCOMPARE(file.open(table, vars), RegisterFile::OpenResult::Failed);
    // The contrast with reloadFailingWhileReadingRefusesSaves: what counts is whether the failed
    // open had begun to add records, not that it failed.
    QVERIFY(!file.savesRefused());
    // Two separate guards are at work. The object does not refuse saves, but this save still fails
    // because of what stands under the name.
    QVERIFY(!file.save(table, vars)); // a folder is never replaced
    QVERIFY(QFileInfo(QStringLiteral("base.dat")).isDir());
    QVERIFY(QDir().rmdir(QStringLiteral("base.dat")));
    addTicket(table, vars, recordbytes::ticket("2", "B"));
    QVERIFY(file.save(table, vars));
    // The ticket from the first read and the one added since: 2 records.
    QCOMPARE(QFileInfo(QStringLiteral("base.dat")).size(), 2 * kRecordSize);
}

// A "Загрузить" that stops partway appended only part of the file: the rest may be tickets
// that the table never held.
void RegisterFileTest::reloadFailingWhileReadingRefusesSaves()
{
    WorkingFolder folder;
    const QByteArray stored = recordbytes::record(recordbytes::ticket("1", "A"), 2)
        + recordbytes::record(recordbytes::ticket("2", "B"), 3);
    QVERIFY(writeFile(QStringLiteral("base.dat"), stored));
    TicketTable table;
    ProgramVariables vars;
    RegisterFile file;
    QCOMPARE(file.open(table, vars), RegisterFile::OpenResult::Opened);
    // Raising the count by hand makes the second open run out of rows after one record, so it
    // fails in the middle of the file.
    vars.RecordCount = kMaxTickets - 1; // room for one of the two
    QCOMPARE(file.open(table, vars), RegisterFile::OpenResult::Failed);
    QVERIFY(file.savesRefused());
    QVERIFY(!file.save(table, vars));
    // Both records must still be there, above all the second, which the last open could not fit
    // in.
    QCOMPARE(readFile(QStringLiteral("base.dat")), stored);
}

// base.dat as a link: the register is written where the link points, and the link stays.
void RegisterFileTest::linkIsFollowedToTheRegister()
{
#ifdef _WIN32
    QSKIP("QFile::link makes a shell shortcut on Windows, not a link of the file system");
#endif
    WorkingFolder folder;
    QVERIFY(QDir().mkdir(QStringLiteral("data")));
    QVERIFY(writeFile(QStringLiteral("data/real.dat"),
                      recordbytes::record(recordbytes::ticket("1", "A"), 2)));
    QVERIFY(QFile::link(QStringLiteral("data/real.dat"), QStringLiteral("base.dat")));
    TicketTable table;
    ProgramVariables vars;
    RegisterFile file;
    QCOMPARE(file.open(table, vars), RegisterFile::OpenResult::Opened);
    addTicket(table, vars, recordbytes::ticket("2", "B"));
    // The save has to resolve the link first; renaming a new file over base.dat would replace the
    // link and leave data/real.dat with one ticket.
    QVERIFY(file.save(table, vars));
    QVERIFY(QFileInfo(QStringLiteral("base.dat")).isSymLink());
    QCOMPARE(QFileInfo(QStringLiteral("data/real.dat")).size(), 2 * kRecordSize);
    // The folder of the target must hold nothing but the register afterwards, hidden files
    // included.
    QCOMPARE(QDir(QStringLiteral("data")).entryList(QDir::Files | QDir::Hidden),
             QStringList {QStringLiteral("real.dat")});
}

TOLVIK_TEST_CLASS(RegisterFileTest)
#include "test_RegisterFile.moc"
