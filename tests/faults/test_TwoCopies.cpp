// Two copies of the real program in one folder: the second says so and ends before its main
// window, whatever way the folder is reached; the lock goes with a copy that is killed.
#include "FaultHarness.h"
#include "TestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace faults;

namespace {

const QString kInUse = QStringLiteral("message Tolvik|База уже открыта в другой копии программы");
const QString kNoRegister = QStringLiteral("message Tolvik|") + kOpenFailed;

// The program in a process of its own, on the offscreen platform, with the answerer plugin.
class Copy
{
public:
    explicit Copy(const QString &folder)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(ANSWERER_PLUGINS));
        environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"),
                           QStringLiteral("tolvikanswerer"));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(folder);
        m_process.start(QStringLiteral(TOLVIK_PROGRAM), {});
    }
    ~Copy()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // The lines the answerer printed until `last` came or the program ended.
    QStringList linesUntil(const QString &last)
    {
        QElapsedTimer timer;
        timer.start();
        while (!m_lines.contains(last) && timer.elapsed() < 20000) {
            if (m_process.state() == QProcess::NotRunning)
                break;
            m_process.waitForReadyRead(100);
            readLines();
        }
        readLines();
        return m_lines;
    }
    bool endsWithin(int milliseconds)
    {
        return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(milliseconds);
    }
    QProcess &process() { return m_process; }

private:
    void readLines()
    {
        while (m_process.canReadLine())
            m_lines.append(QString::fromUtf8(m_process.readLine()).chopped(1));
    }

    QProcess m_process;
    QStringList m_lines;
};

QString mainWindowLine()
{
    return QStringLiteral("window TForm1");
}

} // namespace

class TwoCopiesTest : public QObject
{
    Q_OBJECT
private slots:
    void secondCopy_data()
    {
        QTest::addColumn<QString>("where"); // the second copy's folder, from the first one's
        QTest::addColumn<bool>("refused");
        QTest::newRow("same folder") << "." << true;
        QTest::newRow("same folder through a link") << "../link" << true;
        QTest::newRow("same folder by another path") << "inner/.." << true;
        QTest::newRow("another folder") << "inner" << false;
    }
    void secondCopy()
    {
        QFETCH(QString, where);
        QFETCH(bool, refused);
        QTemporaryDir top;
        QVERIFY(QDir(top.path()).mkpath(QStringLiteral("shop/inner")));
        const QString shop = top.filePath(QStringLiteral("shop"));
        QVERIFY(QFile::link(shop, top.filePath(QStringLiteral("link"))));

        // Without base.dat, a copy that read the register would say so first.
        Copy first(shop);
        QCOMPARE(first.linesUntil(mainWindowLine()), (QStringList {kNoRegister, mainWindowLine()}));

        Copy second(shop + u'/' + where);
        if (refused) {
            QCOMPARE(second.linesUntil(kInUse), QStringList {kInUse});
            QVERIFY(second.endsWithin(30000));
            QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
            QCOMPARE(second.process().exitCode(), 1);
            QCOMPARE(second.linesUntil(mainWindowLine()), QStringList {kInUse});
        } else {
            QCOMPARE(second.linesUntil(mainWindowLine()),
                     (QStringList {kNoRegister, mainWindowLine()}));
        }
        // The first copy goes on, and neither wrote anything.
        QCOMPARE(first.process().state(), QProcess::Running);
        QVERIFY(!QFile::exists(shop + QStringLiteral("/base.dat")));
        QVERIFY(!QFile::exists(shop + QStringLiteral("/inner/base.dat")));
    }

    // The kernel drops the lock of a killed copy: nothing is left that a new copy must
    // recognise as stale.
    void killedCopyLeavesNoLock()
    {
        QTemporaryDir shop;
        {
            Copy first(shop.path());
            QVERIFY(first.linesUntil(mainWindowLine()).contains(mainWindowLine()));
            ::kill(pid_t(first.process().processId()), SIGKILL);
            QVERIFY(first.endsWithin(30000));
            QCOMPARE(first.process().exitStatus(), QProcess::CrashExit);
        }
        QCOMPARE(
            QDir(shop.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList());
        Copy next(shop.path());
        QCOMPARE(next.linesUntil(mainWindowLine()), (QStringList {kNoRegister, mainWindowLine()}));
    }
};

TOLVIK_TEST_CLASS(TwoCopiesTest)
#include "test_TwoCopies.moc"
