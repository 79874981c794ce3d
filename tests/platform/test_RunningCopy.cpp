// The channel on which the copy of the program that holds a register hears a later copy:
// found through the register, whatever name reaches it, and never through another register;
// one request, and nothing else, acted on; a channel that an ended copy left is taken over.
#include "TestMain.h"
#include "TestSupport.h"
#include "platform/RunningCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#ifndef Q_OS_WIN
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

// A listener on a register of the working folder that counts the requests it heard.
struct CountingListener
{
    explicit CountingListener(const QString &name = QStringLiteral("base.dat"))
        : listener(name, [this] { ++requests; })
    {
    }
    int requests = 0;
    platform::RunningCopyListener listener;
};

#ifndef Q_OS_WIN
// A raw connection to the channel that writes bytes, as a program other than Tolvik might.
bool sendRaw(const QString &address, const QByteArray &bytes)
{
    const int connection = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un to {};
    to.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(address);
    std::memcpy(to.sun_path, path.constData(), size_t(path.size()));
    const bool sent = ::connect(connection, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0
        && ::write(connection, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(connection);
    return sent;
}
#endif

} // namespace

class RunningCopyTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void foundThroughTheRegister_data();
    void foundThroughTheRegister();
    void noListenerNoAnswer();
    void onlyTheRequestIsActedOn();
    void channelLeftByAnEndedCopyIsTakenOver();
    void channelClosedToOthers();

private:
    QTemporaryDir m_runtime;
};

void RunningCopyTest::initTestCase()
{
    // The channels of this test in a folder of its own, not the user's.
    QVERIFY(m_runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

void RunningCopyTest::foundThroughTheRegister_data()
{
    QTest::addColumn<QString>("asked"); // how the later copy names the register
    QTest::addColumn<bool>("reached");
    QTest::newRow("same name") << "base.dat" << true;
    QTest::newRow("absolute path") << "%1/base.dat" << true;
    QTest::newRow("other spelling") << "./sub/../base.dat" << true;
    QTest::newRow("the folder through a link") << "linked/base.dat" << true;
    QTest::newRow("a link to the register") << "sub/link.dat" << true;
    QTest::newRow("another register in the folder") << "other.dat" << false;
    QTest::newRow("another folder's register") << "sub/base.dat" << false;
}

void RunningCopyTest::foundThroughTheRegister()
{
    QFETCH(QString, asked);
    QFETCH(bool, reached);
    testsupport::WorkingFolder folder;
    QVERIFY(QDir().mkdir(QStringLiteral("sub")));
    QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), {}));
    if (asked.startsWith(u"linked/") || asked.startsWith(u"sub/link")) {
#ifdef Q_OS_WIN
        QSKIP("Windows shortcuts are no links that the file system follows");
#else
        QVERIFY(QFile::link(folder.path(), folder.file(QStringLiteral("linked"))));
        QVERIFY(QFile::link(folder.file(QStringLiteral("base.dat")),
                            folder.file(QStringLiteral("sub/link.dat"))));
#endif
    }
    if (asked.contains(u"%1"))
        asked = asked.arg(folder.path());

    CountingListener first;
    QVERIFY(first.listener.listening());
    QCOMPARE(platform::askRunningCopyForward(asked), reached);
    if (reached)
        QTRY_COMPARE(first.requests, 1);
    else
        QTest::qWait(50);
    QCOMPARE(first.requests, reached ? 1 : 0);
}

void RunningCopyTest::noListenerNoAnswer()
{
    testsupport::WorkingFolder folder;
    QVERIFY(!platform::runningCopyAddress(QStringLiteral("base.dat")).isEmpty());
    QVERIFY(!platform::askRunningCopyForward(QStringLiteral("base.dat")));
    {
        CountingListener ended;
        QVERIFY(ended.listener.listening());
    }
    // Once the copy has ended, nothing answers for it.
    QVERIFY(!platform::askRunningCopyForward(QStringLiteral("base.dat")));
}

void RunningCopyTest::onlyTheRequestIsActedOn()
{
#ifdef Q_OS_WIN
    QSKIP("the raw writer here speaks to POSIX sockets");
#else
    testsupport::WorkingFolder folder;
    CountingListener first;
    const QString address = platform::runningCopyAddress(QStringLiteral("base.dat"));
    QVERIFY(sendRaw(address, "X"));
    QVERIFY(sendRaw(address, QByteArray()));
    QVERIFY(sendRaw(address, "F"));
    QTRY_COMPARE(first.requests, 1);
    QTest::qWait(50);
    QCOMPARE(first.requests, 1);
#endif
}

void RunningCopyTest::channelLeftByAnEndedCopyIsTakenOver()
{
#ifdef Q_OS_WIN
    QSKIP("a pipe ends with its process on Windows: nothing is left behind");
#else
    testsupport::WorkingFolder folder;
    const QString address = platform::runningCopyAddress(QStringLiteral("base.dat"));
    // A socket bound and never removed, as a killed copy leaves it.
    const int left = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un at {};
    at.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(address);
    std::memcpy(at.sun_path, path.constData(), size_t(path.size()));
    QCOMPARE(::bind(left, reinterpret_cast<sockaddr *>(&at), sizeof at), 0);
    ::close(left);
    QVERIFY(QFileInfo::exists(address));
    QVERIFY(!platform::askRunningCopyForward(QStringLiteral("base.dat")));

    {
        CountingListener first;
        QVERIFY(first.listener.listening());
        QVERIFY(platform::askRunningCopyForward(QStringLiteral("base.dat")));
        QTRY_COMPARE(first.requests, 1);
    }
    QVERIFY(!QFileInfo::exists(address));
#endif
}

void RunningCopyTest::channelClosedToOthers()
{
#ifdef Q_OS_WIN
    QSKIP("the pipe's access list is checked under a second user, which wine does not have");
#else
    testsupport::WorkingFolder folder;
    CountingListener first;
    const QString address = platform::runningCopyAddress(QStringLiteral("base.dat"));
    struct stat channel
    {
    };
    struct stat place
    {
    };
    QCOMPARE(::stat(QFile::encodeName(address).constData(), &channel), 0);
    QCOMPARE(::stat(QFile::encodeName(QFileInfo(address).absolutePath()).constData(), &place), 0);
    QVERIFY(S_ISSOCK(channel.st_mode));
    QCOMPARE(channel.st_mode & 0777, mode_t(0600));
    QCOMPARE(place.st_mode & 0077, mode_t(0));
    QCOMPARE(place.st_uid, ::geteuid());
#endif
}

TOLVIK_TEST_CLASS(RunningCopyTest)

#include "test_RunningCopy.moc"
