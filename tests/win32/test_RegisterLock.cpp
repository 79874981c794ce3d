// The one-program lock on Windows: a lock file beside the register and a byte of the register
// past its end, held by one process at a time and let go when that process ends, killed or
// not; the register stays free to be read, saved and replaced.
#include "ChildProcesses.h"
#include "DriverProcess.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "register/RegisterFile.h"
#include "register/RegisterLock.h"
#include "register/TicketColumns.h"
#include "register/TicketRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <windows.h>

using testsupport::WorkingFolder;
using tickets::RegisterLock;

namespace {

// Starts a driver that takes the working folder's lock and says what it got.
QByteArray lockInOtherProcess(QProcess &process)
{
    win32test::startDriver(process, {QStringLiteral("lock")});
    // On failure the text starts with "no answer: ", so it equals neither "held" nor "elsewhere"
    // and the caller's QCOMPARE prints the process error.
    if (!process.waitForStarted() || !process.waitForReadyRead(20000))
        return QByteArray("no answer: ") + process.errorString().toUtf8();
    return process.readLine().trimmed();
}

// Another handle's lock of the register's byte, as a second program's would be: 0 or the
// Windows error.
DWORD lockRegisterByte(const wchar_t *path, HANDLE *kept = nullptr)
{
    const HANDLE file
        = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    OVERLAPPED at = {};
    at.OffsetHigh = DWORD(tickets::kRegisterFileLockByte >> 32);
    const DWORD error
        = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)
        ? 0
        : GetLastError();
    if (kept && error == 0)
        *kept = file;
    else
        CloseHandle(file);
    return error;
}

void putOneTicket(tickets::TicketTable &table, tickets::ProgramVariables &vars)
{
    table.setCell(tickets::colTicketNo, 1, QStringLiteral("1"));
    vars.RecordCount = 1;
    vars.NextTicketNo = 2;
}

} // namespace

class RegisterLockTest : public QObject
{
    Q_OBJECT

private slots:
    void oneHolderAtATime()
    {
        WorkingFolder folder;
        RegisterLock first;
        QCOMPARE(first.state(), RegisterLock::State::Held);
        RegisterLock second;
        QCOMPARE(second.state(), RegisterLock::State::HeldElsewhere);
        // The same register named by its path must meet the same lock as the default name does.
        RegisterLock byPath(QFile::encodeName(folder.file(QStringLiteral("base.dat"))));
        QCOMPARE(byPath.state(), RegisterLock::State::HeldElsewhere);
        RegisterLock otherRegister(QByteArrayLiteral("other.dat"));
        QCOMPARE(otherRegister.state(), RegisterLock::State::Held);
        // A lock file that cannot be made is reported apart from one that another holder has, and
        // the message names the path.
        RegisterLock nowhere(QByteArrayLiteral("no-such-folder/base.dat"));
        QCOMPARE(nowhere.state(), RegisterLock::State::Unavailable);
        QVERIFY2(nowhere.failure().contains(u"no-such-folder/base.dat"),
                 qPrintable(nowhere.failure()));
    }

    void readOnlyLockFileStillLocks()
    {
        WorkingFolder folder;
        {
            // The lock is let go at the closing brace, but its file must stay: the attribute call
            // below fails if it is gone.
            RegisterLock first;
        }
        QVERIFY(
            SetFileAttributesW(L".base.dat.lock", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
        RegisterLock again;
        RegisterLock second;
        // Reset before the comparisons, because a failing QCOMPARE returns at once and a read-only
        // file would resist deletion with the folder.
        SetFileAttributesW(L".base.dat.lock", FILE_ATTRIBUTE_NORMAL);
        QCOMPARE(again.state(), RegisterLock::State::Held);
        QCOMPARE(second.state(), RegisterLock::State::HeldElsewhere);
    }

    void secondProcessIsRefusedUntilTheFirstIsKilled()
    {
        WorkingFolder folder;
        QProcess first;
        QCOMPARE(lockInOtherProcess(first), QByteArray("held"));
        QProcess second;
        QCOMPARE(lockInOtherProcess(second), QByteArray("elsewhere"));
        // Refused, it ends at once (perhaps before this asks).
        QVERIFY(second.state() == QProcess::NotRunning || second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(RegisterLock().state(), RegisterLock::State::HeldElsewhere);
        QVERIFY(testsupport::killProcessTree(first));
        QCOMPARE(RegisterLock().state(), RegisterLock::State::Held);
    }

    // The register's own byte is held, also on each new file that a save puts in its place by
    // ReplaceFileW, and the old file's byte is let go.
    void saveMovesTheRegisterByteToTheNewFile()
    {
        WorkingFolder folder;
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), QByteArray()));
        RegisterLock lock;
        QVERIFY(lock.held());
        QCOMPARE(lockRegisterByte(L"base.dat"), DWORD(ERROR_LOCK_VIOLATION));
        tickets::TicketTable table;
        tickets::ProgramVariables vars;
        putOneTicket(table, vars);
        tickets::RegisterFile file;
        file.requireLock(lock);
        for (int save = 0; save < 3; ++save) {
            QVERIFY(file.save(table, vars));
            QCOMPARE(lockRegisterByte(L"base.dat"), DWORD(ERROR_LOCK_VIOLATION));
        }
        QCOMPARE(QFileInfo(QStringLiteral("base.dat")).size(), qint64(tickets::kRecordSize));
    }

    // A program that reached the same file by another name (a hard link in another folder)
    // holds its byte: the lock is refused, and so is a save of a file moved over the register
    // that such a program holds.
    void registerHeldByAnotherName()
    {
        WorkingFolder folder;
        QVERIFY(QDir().mkdir(QStringLiteral("other")));
        QVERIFY(testsupport::writeFile(QStringLiteral("other/reg.dat"), QByteArray()));
        QVERIFY(CreateHardLinkW(L"base.dat", L"other\\reg.dat", nullptr));
        HANDLE other = INVALID_HANDLE_VALUE;
        QCOMPARE(lockRegisterByte(L"other\\reg.dat", &other), DWORD(0));
        QCOMPARE(RegisterLock().state(), RegisterLock::State::HeldElsewhere);
        CloseHandle(other);

        QVERIFY(QFile::remove(QStringLiteral("base.dat")));
        RegisterLock lock;
        QVERIFY(lock.held());
        QCOMPARE(lockRegisterByte(L"other\\reg.dat", &other), DWORD(0));
        QVERIFY(CreateHardLinkW(L"moved.dat", L"other\\reg.dat", nullptr));
        QVERIFY(MoveFileExW(L"moved.dat", L"base.dat", MOVEFILE_REPLACE_EXISTING));
        tickets::TicketTable table;
        tickets::ProgramVariables vars;
        putOneTicket(table, vars);
        tickets::RegisterFile file;
        file.requireLock(lock);
        QVERIFY(!file.save(table, vars));
        QCOMPARE(QFileInfo(QStringLiteral("other/reg.dat")).size(), qint64(0));
        CloseHandle(other);
        QVERIFY(file.save(table, vars));
    }

    // The lock is no obstacle to saving, reading or replacing the register from outside.
    void registerStaysFreeWhileLocked()
    {
        WorkingFolder folder;
        RegisterLock lock;
        QVERIFY(lock.held());
        QVERIFY(!QFile::exists(QStringLiteral("base.dat")));
        tickets::TicketTable table;
        tickets::ProgramVariables vars;
        table.setCell(tickets::colTicketNo, 1, QStringLiteral("1"));
        vars.RecordCount = 1;
        tickets::RegisterFile file;
        QVERIFY(file.save(table, vars));
        // The first save creates the register; the second has to replace an existing one.
        QVERIFY(file.save(table, vars));
        // Sharing only reading, this open fails if anyone, the lock included, has the register
        // open for writing.
        const HANDLE reader = CreateFileW(L"base.dat", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        QVERIFY(reader != INVALID_HANDLE_VALUE);
        // Closed before the move below, which this handle would block because it does not share
        // deletion.
        CloseHandle(reader);
        QVERIFY(QFile::copy(QStringLiteral("base.dat"), QStringLiteral("copy.dat")));
        QVERIFY(MoveFileExW(L"copy.dat", L"base.dat", MOVEFILE_REPLACE_EXISTING));
    }
};

TOLVIK_TEST_CLASS(RegisterLockTest)
#include "test_RegisterLock.moc"
