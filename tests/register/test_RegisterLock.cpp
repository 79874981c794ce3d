// The folder lock: one holder per folder, released with its holder, also when the holding
// process is killed.
#include "TestMain.h"
#include "TestSupport.h"
#include "register/RegisterLock.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using tickets::RegisterLock;

class RegisterLockTest : public QObject
{
    Q_OBJECT

private slots:
    void secondLockOfTheFolderIsRefused()
    {
        testsupport::WorkingFolder folder;
        RegisterLock first;
        QCOMPARE(first.state(), RegisterLock::State::Held);
        RegisterLock second;
        QCOMPARE(second.state(), RegisterLock::State::HeldElsewhere);
        RegisterLock byPath(QFile::encodeName(folder.path()));
        QCOMPARE(byPath.state(), RegisterLock::State::HeldElsewhere);
    }

    void releasedWithItsHolder()
    {
        testsupport::WorkingFolder folder;
        {
            RegisterLock first;
            QVERIFY(first.held());
        }
        RegisterLock again;
        QVERIFY(again.held());
    }

    void otherFoldersAreNotLocked()
    {
        testsupport::WorkingFolder folder;
        RegisterLock here;
        QVERIFY(QDir().mkdir(QStringLiteral("other")));
        RegisterLock other(QByteArrayLiteral("other"));
        QVERIFY(here.held());
        QVERIFY(other.held());
    }

    void lockOfAKilledProcessIsGone()
    {
        testsupport::WorkingFolder folder;
        // flock(1) holds the folder's lock in a process of its own, as another copy would;
        // -o keeps the lock out of its child, so that the kill alone must release it.
        QProcess holder;
        holder.start(QStringLiteral("flock"),
                     {QStringLiteral("-x"), QStringLiteral("-o"), folder.path(),
                      QStringLiteral("sleep"), QStringLiteral("60")});
        if (!holder.waitForStarted())
            QSKIP("flock(1) is not installed");
        QTRY_COMPARE(RegisterLock().state(), RegisterLock::State::HeldElsewhere);
        holder.kill();
        QVERIFY(holder.waitForFinished());
        QCOMPARE(RegisterLock().state(), RegisterLock::State::Held);
    }

    void missingFolderHoldsNothing()
    {
        testsupport::WorkingFolder folder;
        RegisterLock lock(QByteArrayLiteral("no-such-folder"));
        QCOMPARE(lock.state(), RegisterLock::State::Unavailable);
    }

    void lockDoesNotTouchTheRegister()
    {
        testsupport::WorkingFolder folder;
        QFile file(QStringLiteral("base.dat"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        RegisterLock lock;
        QVERIFY(lock.held());
        const int descriptor = ::open("base.dat", O_RDONLY);
        QVERIFY(descriptor >= 0);
        QCOMPARE(::flock(descriptor, LOCK_EX | LOCK_NB), 0);
        ::close(descriptor);
        QVERIFY(QFile::rename(QStringLiteral("base.dat"), QStringLiteral("moved.dat")));
    }
};

TOLVIK_TEST_CLASS(RegisterLockTest)
#include "test_RegisterLock.moc"
