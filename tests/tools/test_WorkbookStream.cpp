// The workbook written into a pipe as it is made, where nothing can be written again: into a
// named pipe and into /dev/stdout, read back by Python's zipfile and by LibreOffice, with the
// same parts as the workbook written into a file.
#include "LibreOffice.h"
#include "PythonZip.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "ToolFixtures.h"

#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace toolfixtures;

namespace {

// Enough tickets for the tickets' sheet to be compressed in several pieces.
constexpr int kTickets = 6000;

QByteArray shopRegister()
{
    QList<QStringList> tickets;
    for (int i = 1; i <= kTickets; ++i) {
        QStringList cells
            = ticket(QString::number(i), QStringLiteral("Клиент %1").arg(i * 7919 % 10007));
        cells[2] = QStringLiteral("050%1").arg(i % 977, 7, 10, QLatin1Char('0'));
        cells[4] = QStringLiteral("35%1").arg(i * 31, 13, 10, QLatin1Char('0'));
        if (i % 3 == 0)
            cells[9] = QStringLiteral("07.03.2009");
        cells[13] = QString::number(100 + i % 50);
        tickets << cells;
    }
    return registerOf(tickets, kTickets + 1);
}

// What Python's zipfile reads of each part but the one with the workbook's time, after its
// own check of every part's CRC: "name size crc descriptor", one line a part.
QString partsOf(const QString &python, const QString &path)
{
    QString error;
    const auto entries = testsupport::zipEntriesByPython(python, path, &error);
    if (!entries)
        return error;
    QString lines;
    for (const testsupport::ZipEntryRead &entry : *entries) {
        if (entry.name == u"docProps/core.xml")
            continue;
        lines += QStringLiteral("%1 %2 %3 %4\n")
                     .arg(entry.name)
                     .arg(entry.size)
                     .arg(entry.crc)
                     .arg(entry.dataDescriptor ? 8 : 0);
    }
    return lines;
}

// The parts of a workbook written into a file, with a data descriptor where they are streamed.
QString withDescriptors(QString parts)
{
    QStringList lines = parts.split(u'\n', Qt::SkipEmptyParts);
    for (QString &line : lines) {
        const bool streamed = line.startsWith(u"xl/worksheets/sheet1.xml ")
            || line.startsWith(u"xl/worksheets/sheet4.xml ")
            || line.startsWith(u"xl/worksheets/sheet5.xml ")
            || line.startsWith(u"xl/worksheets/sheet6.xml ");
        // A part written into a file never carries one.
        if (line.back() != u'0')
            return QStringLiteral("a descriptor in the file: ") + line;
        if (streamed)
            line.back() = u'8';
    }
    return lines.join(u'\n') + u'\n';
}

} // namespace

class WorkbookStreamTest : public QObject
{
    Q_OBJECT

private slots:
    void intoPipe_data()
    {
        QTest::addColumn<QString>("into");
        QTest::newRow("named pipe") << QStringLiteral("fifo");
        QTest::newRow("/dev/stdout, a pipe, by a link named .xlsx") << QStringLiteral("link");
        QTest::newRow("/dev/stdout, a pipe, with --format xlsx") << QStringLiteral("format");
    }

    void intoPipe()
    {
        QFETCH(QString, into);
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            QSKIP("python3 is not installed: the workbook is not read back");
        testsupport::WorkingFolder folder;
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), shopRegister()));
        QCOMPARE(runTool({QStringLiteral("export"), QStringLiteral("--output"),
                          QStringLiteral("file.xlsx")})
                     .exitCode,
                 0);

        // The workbook is chosen by the name, so the pipe is named as a workbook is, or by
        // --format.
        QByteArray piped;
        ToolRun run;
        if (into == u"fifo") {
            QCOMPARE(::mkfifo("pipe.xlsx", 0600), 0);
            std::thread reader([&piped] {
                const int fd = ::open("pipe.xlsx", O_RDONLY | O_CLOEXEC);
                char buffer[65536];
                for (ssize_t got; fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0;)
                    piped.append(buffer, got);
                if (fd >= 0)
                    ::close(fd);
            });
            run = runTool({QStringLiteral("export"), QStringLiteral("--output"),
                           QStringLiteral("pipe.xlsx")});
            reader.join();
        } else if (into == u"link") {
            QCOMPARE(::symlink("/dev/stdout", "stdout.xlsx"), 0);
            run = runTool({QStringLiteral("export"), QStringLiteral("--output"),
                           QStringLiteral("stdout.xlsx")});
            piped = run.out;
        } else {
            run = runTool({QStringLiteral("export"), QStringLiteral("--output"),
                           QStringLiteral("/dev/stdout"), QStringLiteral("--format"),
                           QStringLiteral("xlsx")});
            piped = run.out;
        }
        QVERIFY2(run.exitCode == 0, qPrintable(run.errText()));
        QVERIFY(testsupport::writeFile(QStringLiteral("piped.xlsx"), piped));
        QCOMPARE(partsOf(python, QStringLiteral("piped.xlsx")),
                 withDescriptors(partsOf(python, QStringLiteral("file.xlsx"))));

        if (libreoffice::program().isEmpty())
            QSKIP("LibreOffice (soffice) is not installed: the piped workbook is not opened");
        QString error;
        const std::optional<QList<libreoffice::Sheet>> opened = libreoffice::openSheets(
            folder.file(QStringLiteral("piped.xlsx")), QString(), folder.path(), &error);
        QVERIFY2(opened, qPrintable(error));
        const QList<libreoffice::Sheet> &sheets = *opened;
        QCOMPARE(sheets.size(), 6);
        QCOMPARE(sheets[0].rows.size(), kTickets + 1);
        QCOMPARE(sheets[0].rows.last().value(0).text, QString::number(kTickets));
        // The phones still in the shop: two tickets of three.
        QCOMPARE(sheets[3].rows.size(), kTickets - kTickets / 3 + 1);
    }
};

TOLVIK_TEST_CLASS(WorkbookStreamTest)
#include "test_WorkbookStream.moc"
