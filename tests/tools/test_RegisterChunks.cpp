// The register read for the workbook a chunk at a time: every ticket record in file order
// across the chunks, the last one for the receipt lines, and the same refusals as a whole
// read; an export that cannot read its register writes nothing, as root and as nobody.
#include "TestMain.h"
#include "TestSupport.h"
#include "ToolFixtures.h"
#include "register/TicketRecord.h"
#include "tools/RegisterChunks.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace toolfixtures;

namespace {

// Reads registers through tools::forEachTicketRecordIn and checks both what it hands over and what
// it reports. This helper gathers the ticket numbers in the order of the callbacks and passes the
// ChunkedRead back through the pointer, so a test can compare the list, the read flag, the message
// and the last ticket record of one read. The failure tests then run the export tool on the same
// input, expecting exit code 2 and no workbook. The last test repeats that as another user in a
// child process.
QStringList ticketNumbersIn(const QString &path, tools::ChunkedRead *read)
{
    QStringList numbers;
    *read = tools::forEachTicketRecordIn(path, [&](QByteArrayView record) {
        // The view does not own its bytes, so the number is copied into a QString that stays valid
        // after the callback returns.
        numbers << QString::fromLatin1(tickets::fieldBytes(record, tickets::colTicketNo));
    });
    return numbers;
}

} // namespace

class RegisterChunksTest : public QObject
{
    Q_OBJECT

private slots:
    void everyTicketRecordAcrossChunks_data()
    {
        QTest::addColumn<int>("tickets");
        QTest::addColumn<int>("tailBytes"); // after the last whole record
        QTest::newRow("empty") << 0 << 0;
        QTest::newRow("one") << 1 << 0;
        using tools::kRecordsPerRead;
        // The sizes follow kRecordsPerRead, so the rows stay on the chunk borders if it changes.
        // Here the file ends just where a chunk does; the next row leaves a single record for the
        // second chunk.
        QTest::newRow("one chunk exactly") << kRecordsPerRead << 0;
        QTest::newRow("a record past a chunk") << kRecordsPerRead + 1 << 0;
        QTest::newRow("three chunks and a cut record") << 2 * kRecordsPerRead + 500 << 100;
        // One byte short of a 924-byte record, so there is no ticket to hand over.
        QTest::newRow("only a cut record") << 0 << 923;
    }

    void everyTicketRecordAcrossChunks()
    {
        QFETCH(int, tickets);
        QFETCH(int, tailBytes);
        testsupport::WorkingFolder folder;
        QByteArray bytes;
        QStringList expected;
        for (int i = 1; i <= tickets; ++i) {
            // Every seventh record has no ticket number: it is no ticket.
            const QString number = i % 7 == 0 ? QString() : QString::number(i);
            QStringList fields = ticket(number);
            // The firm line is numbered in records without a ticket number too. If the file ends
            // with such a record, say number 14, the header must still come from ticket 13, and
            // taking the last record instead would show as a different firm.
            fields[15] = QStringLiteral("Фирма %1").arg(i);
            bytes += recordbytes::record(fields, 5000);
            if (!number.isEmpty())
                expected << number;
        }
        // Digits make the cut record look like one with a ticket number, so a reader that handed
        // it on would add an entry to the list and fail the comparison.
        bytes += QByteArray(tailBytes, '7');
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), bytes));

        tools::ChunkedRead read;
        QCOMPARE(ticketNumbersIn(folder.file(QStringLiteral("base.dat")), &read), expected);
        // A file with no tickets is still a successful read: the "empty" row expects read to be
        // true and the header to be absent.
        QVERIFY(read.read);
        const auto header = read.lastTicketRecord.header();
        QCOMPARE(header.has_value(), !expected.isEmpty());
        // Each record carries its own firm line: the one taken is the last ticket's.
        if (header)
            QCOMPARE(header->receiptLines.firm, QStringLiteral("Фирма %1").arg(expected.last()));
    }

    void refusesWhatIsNoRegularFile_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "missing"
                                 << "Не удалось открыть «base.dat»: нет такого файла или папки";
        QTest::newRow("folder") << "folder"
                                << "Не удалось открыть «base.dat»: это папка";
        QTest::newRow("named pipe") << "fifo"
                                    << "«base.dat» не обычный файл";
    }

    void refusesWhatIsNoRegularFile()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        testsupport::WorkingFolder folder;
        // The "missing" row matches neither branch and leaves the name unused. With the pipe, an
        // ordinary blocking open for reading would wait for a writer that never comes, so the
        // refusal has to arrive without that wait.
        if (what == u"folder")
            QVERIFY(QDir().mkdir(QStringLiteral("base.dat")));
        else if (what == u"fifo")
            QCOMPARE(::mkfifo("base.dat", 0600), 0);

        tools::ChunkedRead read;
        QVERIFY(ticketNumbersIn(QStringLiteral("base.dat"), &read).isEmpty());
        QVERIFY(!read.read);
        QCOMPARE(read.message, message);

        // The export says so and leaves no workbook.
        const ToolRun run = runTool(
            {QStringLiteral("export"), QStringLiteral("--output"), QStringLiteral("t.xlsx")});
        // The command names no register, yet the message expected below is about base.dat: the
        // tool falls back to that name in the current folder.
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.errText(), QStringLiteral("tolvik-register: ") + message + u'\n');
        QVERIFY(!QFile::exists(QStringLiteral("t.xlsx")));
    }

    // A regular file whose read fails: the process's own memory at address 0.
    void readFailureWritesNothing()
    {
        testsupport::WorkingFolder folder;
        const QString memory = QStringLiteral("/proc/self/mem");
        tools::ChunkedRead read;
        QVERIFY(ticketNumbersIn(memory, &read).isEmpty());
        QVERIFY(!read.read);
        // Only the start is compared, as the rest is the reason for the failed read.
        QVERIFY2(read.message.startsWith(QStringLiteral("Не удалось прочитать «/proc/self/mem»: ")),
                 qPrintable(read.message));

        // The tool is a process of its own, so "self" in the path means the tool's memory there,
        // not the test's; the read at address 0 fails in both.
        const ToolRun run = runTool({QStringLiteral("export"), memory, QStringLiteral("--output"),
                                     QStringLiteral("t.xlsx")});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.errText().contains(QStringLiteral("Не удалось прочитать")),
                 qPrintable(run.errText()));
        // An empty folder rules out a leftover temporary file as well as the workbook.
        QCOMPARE(namesIn(folder.path()), QStringList());
    }

    // Root reads every file: the refusal of a register the user may not read is seen as
    // nobody, and so is a workbook written by an ordinary user.
    void asAnOrdinaryUser()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to become nobody");
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            QSKIP("setpriv is not installed");
        testsupport::WorkingFolder folder;
        // Others get read, write and execute on the folder: the child must enter it and create its
        // output there as a user who does not own it.
        QVERIFY(QFile::setPermissions(folder.path(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                          | QFileDevice::WriteOther | QFileDevice::ExeOther));
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"),
                                       registerOf({ticket(QStringLiteral("1"))}, 2)));
        QVERIFY(testsupport::writeFile(QStringLiteral("private.dat"),
                                       registerOf({ticket(QStringLiteral("1"))}, 2)));
        // The two registers have the same contents, so only the modes set here can make one export
        // succeed and the other fail.
        QCOMPARE(::chmod("base.dat", 0644), 0);
        QCOMPARE(::chmod("private.dat", 0600), 0);

        const auto exportAsNobody = [&](const QString &input, const QString &output) {
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // Replaces a TMPDIR inherited from root, which could name a folder that the other user
            // cannot write to.
            environment.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
            child.setProcessEnvironment(environment);
            child.setWorkingDirectory(folder.path());
            // User and group both become 65534, and the supplementary groups are dropped so that
            // none of root's can still open a file. setpriv then runs the tool in its own place,
            // so the exit code and error text are the tool's.
            child.start(setpriv,
                        {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                         QStringLiteral("--clear-groups"), QStringLiteral(TOLVIK_REGISTER),
                         QStringLiteral("export"), input, QStringLiteral("--output"), output});
            child.waitForFinished(60000);
            return std::make_pair(child.exitCode(),
                                  QString::fromUtf8(child.readAllStandardError()));
        };

        const auto refused
            = exportAsNobody(QStringLiteral("private.dat"), QStringLiteral("p.xlsx"));
        QCOMPARE(refused.first, 2);
        QCOMPARE(refused.second,
                 QStringLiteral("tolvik-register: Не удалось открыть «private.dat»: нет "
                                "доступа\n"));
        QVERIFY(!QFile::exists(QStringLiteral("p.xlsx")));

        const auto written = exportAsNobody(QStringLiteral("base.dat"), QStringLiteral("b.xlsx"));
        QCOMPARE(written.first, 0);
        QVERIFY2(written.second.isEmpty(), qPrintable(written.second));
        struct stat info;
        QCOMPARE(::stat("b.xlsx", &info), 0);
        // The owner shows that the child itself created the workbook; a file made by the test
        // process would belong to root.
        QCOMPARE(info.st_uid, uid_t(65534));
        QVERIFY(info.st_size > 0);
    }
};

TOLVIK_TEST_CLASS(RegisterChunksTest)
#include "test_RegisterChunks.moc"
