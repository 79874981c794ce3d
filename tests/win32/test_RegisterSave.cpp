// The register's save on Windows: the new register takes the old one's place in one step,
// keeps the old file's attributes, and leaves nothing beside it, also when it fails or is
// killed midway.
#include "ChildProcesses.h"
#include "DriverProcess.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "register/RegisterFile.h"
#include "register/TicketColumns.h"
#include "register/TicketRecord.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <windows.h>

using namespace tickets;
using testsupport::readFile;
using testsupport::WorkingFolder;
using testsupport::writeFile;

namespace {

const QString kRegister = QStringLiteral("base.dat");
const QString kPending = QStringLiteral("base.dat.tolvik-new");

std::wstring wide(const QString &name)
{
    return name.toStdWString();
}

void addTickets(TicketTable &table, ProgramVariables &vars, int count)
{
    for (int i = 0; i < count; ++i) {
        const int row = vars.RecordCount + 1;
        table.setCell(colTicketNo, row, QString::number(row));
        table.setCell(colClientName, row, QStringLiteral("Иванов"));
        ++vars.RecordCount;
    }
}

// What a save of the driver's register of that many tickets writes.
QByteArray savedBytes(int tickets)
{
    WorkingFolder folder;
    TicketTable table;
    ProgramVariables vars;
    win32test::fillTickets(table, tickets);
    RegisterFile file;
    if (!file.save(table, vars))
        return QByteArray("save failed");
    return readFile(kRegister);
}

bool underWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

QStringList folderEntries()
{
    return QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class RegisterSaveTest : public QObject
{
    Q_OBJECT

private slots:
    void firstSaveCreatesTheRegisterAlone()
    {
        WorkingFolder folder;
        TicketTable table;
        ProgramVariables vars;
        addTickets(table, vars, 2);
        RegisterFile file;
        QVERIFY(file.save(table, vars));
        QCOMPARE(QFile(kRegister).size(), 2 * kRecordSize);
        QCOMPARE(folderEntries(), QStringList {kRegister});
    }

    void saveReplacesTheRegisterKeepingItsAttributes()
    {
        WorkingFolder folder;
        QVERIFY(writeFile(kRegister, QByteArray(3 * kRecordSize, 'x')));
        QVERIFY(SetFileAttributesW(wide(kRegister).c_str(),
                                   FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
        TicketTable table;
        ProgramVariables vars;
        addTickets(table, vars, 1);
        RegisterFile file;
        QVERIFY(file.save(table, vars));
        QCOMPARE(readFile(kRegister).size(), kRecordSize);
        QCOMPARE(folderEntries(), QStringList {kRegister});
        if (underWine())
            QSKIP("wine's ReplaceFileW does not carry the old file's attributes over");
        const DWORD attributes = GetFileAttributesW(wide(kRegister).c_str());
        QVERIFY(attributes & FILE_ATTRIBUTE_HIDDEN);
    }

    // What must make a save fail, each leaving the register exactly as it was and no new
    // file beside it.
    void failedSaveLeavesTheRegisterAndNothingBeside_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("read-only register") << "read-only";
        QTest::newRow("held open without sharing deletion") << "held";
        QTest::newRow("pending name taken by a folder") << "pending folder";
    }
    void failedSaveLeavesTheRegisterAndNothingBeside()
    {
        QFETCH(QString, obstacle);
        WorkingFolder folder;
        const QByteArray old(2 * kRecordSize, 'o');
        QVERIFY(writeFile(kRegister, old));
        HANDLE holder = INVALID_HANDLE_VALUE;
        if (obstacle == QLatin1String("read-only"))
            QVERIFY(SetFileAttributesW(wide(kRegister).c_str(), FILE_ATTRIBUTE_READONLY));
        if (obstacle == QLatin1String("held")) {
            // As a backup or virus scanner may hold it: reading and writing shared, but not
            // its deletion, which a replace needs.
            holder = CreateFileW(wide(kRegister).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
            QVERIFY(holder != INVALID_HANDLE_VALUE);
        }
        if (obstacle == QLatin1String("pending folder"))
            QVERIFY(QDir().mkdir(kPending));

        TicketTable table;
        ProgramVariables vars;
        addTickets(table, vars, 1);
        RegisterFile file;
        const bool saved = file.save(table, vars);
        if (holder != INVALID_HANDLE_VALUE)
            CloseHandle(holder);
        SetFileAttributesW(wide(kRegister).c_str(), FILE_ATTRIBUTE_NORMAL);
        QVERIFY(!saved);
        QCOMPARE(readFile(kRegister), old);
        QStringList expected {kRegister};
        if (obstacle == QLatin1String("pending folder"))
            expected.append(kPending);
        QCOMPARE(folderEntries(), expected);
    }

    void folderInThePlaceOfTheRegisterIsNeverReplaced()
    {
        WorkingFolder folder;
        QVERIFY(QDir().mkdir(kRegister));
        TicketTable table;
        ProgramVariables vars;
        addTickets(table, vars, 1);
        RegisterFile file;
        QCOMPARE(file.open(table, vars), RegisterFile::OpenResult::Failed);
        QVERIFY(!file.save(table, vars));
        QVERIFY(QFileInfo(kRegister).isDir());
    }

    // What a save killed at each of its steps leaves, as the next open finds it: the old
    // register or the new one, complete, and nothing beside it.
    void openFinishesAnInterruptedSave_data()
    {
        QTest::addColumn<bool>("registerLeft");
        QTest::addColumn<bool>("newLeft");
        QTest::addColumn<bool>("oldLeft");
        QTest::addColumn<int>("tickets");
        QTest::newRow("killed while writing the new one") << true << true << false << 1;
        QTest::newRow("killed inside the replace") << false << true << true << 2;
        QTest::newRow("killed after the replace") << true << false << true << 1;
        QTest::newRow("first save killed while writing") << false << true << false << -1;
    }
    void openFinishesAnInterruptedSave()
    {
        QFETCH(bool, registerLeft);
        QFETCH(bool, newLeft);
        QFETCH(bool, oldLeft);
        QFETCH(int, tickets);
        WorkingFolder folder;
        if (registerLeft)
            QVERIFY(writeFile(kRegister, savedBytes(1)));
        if (newLeft)
            QVERIFY(writeFile(kPending, savedBytes(2)));
        if (oldLeft)
            QVERIFY(writeFile(QStringLiteral("base.dat.tolvik-old"), savedBytes(1)));
        TicketTable table;
        ProgramVariables vars;
        RegisterFile file;
        const RegisterFile::OpenResult result = file.open(table, vars);
        if (tickets < 0) {
            QCOMPARE(result, RegisterFile::OpenResult::Missing);
            QVERIFY(folderEntries().isEmpty());
            return;
        }
        QCOMPARE(result, RegisterFile::OpenResult::Opened);
        QCOMPARE(vars.RecordCount, tickets);
        QCOMPARE(folderEntries(), QStringList {kRegister});
    }

    // Kills a process that saves a register of 3000 and one of 3001 tickets in turn, at random
    // moments: every kill leaves one of the two, complete, that the program opens.
    void killedSaveLeavesTheOldOrTheNewRegister()
    {
        WorkingFolder folder;
        const QByteArray small = savedBytes(3000);
        const QByteArray large = savedBytes(3001);
        QVERIFY(small.size() == 3000 * kRecordSize && large.size() == 3001 * kRecordSize);
        QRandomGenerator random(26);
        for (int round = 0; round < 20; ++round) {
            QProcess saver;
            win32test::startDriver(saver, {QStringLiteral("save"), QStringLiteral("3000")});
            QVERIFY2(saver.waitForStarted(), qPrintable(saver.errorString()));
            // Kill once saves are under way, at a moment that falls anywhere in a save.
            QByteArray said;
            QTRY_VERIFY2_WITH_TIMEOUT((said += saver.readAllStandardOutput()).contains("saved"),
                                      said.constData(), 20000);
            QTest::qSleep(int(random.bounded(1, 60)));
            QVERIFY(testsupport::killProcessTree(saver));
            said += saver.readAllStandardOutput();
            QVERIFY2(!said.contains("failed"), "a save failed");

            // As the program finds it when it starts again.
            TicketTable table;
            ProgramVariables vars;
            RegisterFile file;
            QCOMPARE(file.open(table, vars), RegisterFile::OpenResult::Opened);
            QVERIFY(vars.RecordCount == 3000 || vars.RecordCount == 3001);
            const QByteArray now = readFile(kRegister);
            QVERIFY2(now == small || now == large,
                     qPrintable(QStringLiteral("round %1: %2 bytes").arg(round).arg(now.size())));
            QCOMPARE(folderEntries(), QStringList {kRegister});
        }
    }
};

TOLVIK_TEST_CLASS(RegisterSaveTest)
#include "test_RegisterSave.moc"
