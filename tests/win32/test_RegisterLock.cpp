// The one-program lock on Windows: a lock file beside the register, held by one process at
// a time and let go when that process ends, killed or not; the register itself stays free.
#include "ChildProcesses.h"
#include "DriverProcess.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "register/RegisterFile.h"
#include "register/RegisterLock.h"
#include "register/TicketColumns.h"

#include <QFile>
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
    if (!process.waitForStarted() || !process.waitForReadyRead(20000))
        return QByteArray("no answer: ") + process.errorString().toUtf8();
    return process.readLine().trimmed();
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
        RegisterLock byPath(QFile::encodeName(folder.file(QStringLiteral("base.dat"))));
        QCOMPARE(byPath.state(), RegisterLock::State::HeldElsewhere);
        RegisterLock otherRegister(QByteArrayLiteral("other.dat"));
        QCOMPARE(otherRegister.state(), RegisterLock::State::Held);
        RegisterLock nowhere(QByteArrayLiteral("no-such-folder/base.dat"));
        QCOMPARE(nowhere.state(), RegisterLock::State::Unavailable);
        QVERIFY2(nowhere.failure().contains(u"no-such-folder/base.dat"),
                 qPrintable(nowhere.failure()));
    }

    void readOnlyLockFileStillLocks()
    {
        WorkingFolder folder;
        {
            RegisterLock first;
        }
        QVERIFY(
            SetFileAttributesW(L".base.dat.lock", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
        RegisterLock again;
        RegisterLock second;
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
        QVERIFY(file.save(table, vars));
        const HANDLE reader = CreateFileW(L"base.dat", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        QVERIFY(reader != INVALID_HANDLE_VALUE);
        CloseHandle(reader);
        QVERIFY(QFile::copy(QStringLiteral("base.dat"), QStringLiteral("copy.dat")));
        QVERIFY(MoveFileExW(L"copy.dat", L"base.dat", MOVEFILE_REPLACE_EXISTING));
    }
};

TOLVIK_TEST_CLASS(RegisterLockTest)
#include "test_RegisterLock.moc"
