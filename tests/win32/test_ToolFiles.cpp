// tolvik-register's files on Windows: its standard output is the very bytes Debian writes,
// --output, backup and restore put a complete new file in the old one's place in one step
// and keep its attributes, and a replace that Windows refuses leaves the old file as it was
// with nothing beside it.
#include "ChildProcesses.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "ToolFixtures.h"
#include "register/RegisterLock.h"
#include "tools/BackupFolder.h"
#include "tools/CommandLine.h"
#include "tools/CsvExport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QThread>

#include <windows.h>

using testsupport::readFile;
using testsupport::WorkingFolder;
using testsupport::writeFile;
using toolfixtures::finishRun;
using toolfixtures::namesIn;
using toolfixtures::registerOf;
using toolfixtures::runTool;
using toolfixtures::ticket;
using toolfixtures::ToolRun;

namespace {

const QString kRegister = QStringLiteral("base.dat");

QByteArray shopRegister()
{
    return registerOf(
        {ticket(QStringLiteral("1")), ticket(QStringLiteral("2"), QStringLiteral("Петрова А.А."))},
        3);
}

DWORD attributesOf(const QString &path)
{
    return GetFileAttributesW(QDir::toNativeSeparators(path).toStdWString().c_str());
}

bool addAttributes(const QString &path, DWORD attributes)
{
    const DWORD now = attributesOf(path);
    return now != INVALID_FILE_ATTRIBUTES
        && SetFileAttributesW(QDir::toNativeSeparators(path).toStdWString().c_str(),
                              (now & ~FILE_ATTRIBUTE_NORMAL) | attributes);
}

// Holds a file open as another program may: reading and writing shared, deleting and
// renaming it not, which ReplaceFileW needs.
class HeldFile
{
public:
    explicit HeldFile(const QString &path)
        : m_handle(CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~HeldFile()
    {
        if (isValid())
            CloseHandle(m_handle);
    }
    bool isValid() const { return m_handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_handle;
};

bool underWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// What ReplaceFileW keeps of the old file: its attributes, which wine's does not carry over.
void verifyStillHidden(const QString &path)
{
    if (underWine())
        QSKIP("wine's ReplaceFileW does not carry the old file's attributes over");
    QVERIFY(attributesOf(path) & FILE_ATTRIBUTE_HIDDEN);
}

// The names in the folder, in one order whatever the system's.
QStringList sortedNamesIn(const QString &folder)
{
    QStringList names = namesIn(folder);
    names.sort();
    return names;
}

QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// The name of the one backup copy in folder.
QString onlyCopyIn(const QString &folder)
{
    const QStringList copies
        = QDir(folder).entryList({QStringLiteral("base-*.dat")}, QDir::Files | QDir::Hidden);
    return copies.size() == 1 ? QDir(folder).filePath(copies.first()) : QString();
}

} // namespace

class ToolFilesTest : public QObject
{
    Q_OBJECT

private slots:
    // Redirected to a file or a pipe, standard output gets exactly the bytes written: line
    // ends stay as they are ("\n" in the help, "\r\n" in the CSV), and the CSV keeps its
    // byte-order mark.
    void redirectedOutputIsTheBytesWritten_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("intoAFile");
        const QByteArray csv = tools::CsvWriter::exportRegister(shopRegister());
        const QByteArray help = tools::helpText().toUtf8();
        const QByteArray report
            = QStringLiteral("Записей: 2, квитанций: 2. Замечаний нет.\n").toUtf8();
        for (const bool intoAFile : {true, false}) {
            const char *to = intoAFile ? "a file" : "a pipe";
            QTest::addRow("CSV into %s", to)
                << QStringList {QStringLiteral("export")} << csv << intoAFile;
            QTest::addRow("help into %s", to)
                << QStringList {QStringLiteral("--help")} << help << intoAFile;
            QTest::addRow("check into %s", to)
                << QStringList {QStringLiteral("check")} << report << intoAFile;
        }
    }

    void redirectedOutputIsTheBytesWritten()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, expected);
        QFETCH(bool, intoAFile);
        QVERIFY(expected.contains('\n'));
        WorkingFolder folder;
        QVERIFY(writeFile(kRegister, shopRegister()));
        const QString outputFile = folder.file(QStringLiteral("out.txt"));
        const ToolRun run = runTool(arguments, QString(), intoAFile ? outputFile : QString());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.errText(), QString());
        QCOMPARE(intoAFile ? readFile(outputFile) : run.out, expected);
    }

    // What the program ends with when its standard output is lost: a pipe without a reader
    // (Windows has no SIGPIPE: the write fails), or no standard output at all (a program
    // started without one, as a hidden task may be). The backup is made all the same.
    void lostOutputIsStatusTwo_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("intoAPipe");
        QTest::addColumn<QString>("message");
        QTest::newRow("export into a pipe without a reader")
            << QStringLiteral("export") << true
            << QStringLiteral("Не удалось вывести таблицу: канал закрыт читающей программой");
        QTest::newRow("backup without standard output")
            << QStringLiteral("backup --to copies") << false
            << QStringLiteral("Не удалось вывести результат: вывод закрыт");
    }

    void lostOutputIsStatusTwo()
    {
        QFETCH(QString, command);
        QFETCH(bool, intoAPipe);
        QFETCH(QString, message);
        WorkingFolder folder;
        QVERIFY(writeFile(kRegister, shopRegister()));
        SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
        HANDLE reader = nullptr;
        HANDLE writer = nullptr;
        if (intoAPipe) {
            QVERIFY(CreatePipe(&reader, &writer, &inherited, 0));
            // The pipe has no reader left before the program writes its first byte.
            CloseHandle(reader);
        }
        const HANDLE errors = CreateFileW(L"errors.txt", GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        QVERIFY(errors != INVALID_HANDLE_VALUE);
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = INVALID_HANDLE_VALUE;
        startup.hStdOutput = writer;
        startup.hStdError = errors;
        std::wstring line = L"\""
            + QDir::toNativeSeparators(QStringLiteral(TOLVIK_REGISTER)).toStdWString() + L"\" "
            + command.toStdWString();
        PROCESS_INFORMATION process = {};
        // No console of its own either: a console would lend it standard handles.
        const bool started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                                            DETACHED_PROCESS, nullptr, nullptr, &startup, &process);
        if (writer)
            CloseHandle(writer);
        CloseHandle(errors);
        QVERIFY(started);
        QCOMPARE(WaitForSingleObject(process.hProcess, 60000), DWORD(WAIT_OBJECT_0));
        DWORD status = 0;
        GetExitCodeProcess(process.hProcess, &status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        QCOMPARE(status, DWORD(2));
        QCOMPARE(QString::fromUtf8(readFile(QStringLiteral("errors.txt"))),
                 QStringLiteral("tolvik-register: ") + message + u'\n');
        if (!intoAPipe)
            QCOMPARE(tools::BackupFolder(QStringLiteral("copies"), kRegister).copies().size(), 1);
    }

    // --output over an existing file: the new table in its place, its attributes kept,
    // nothing else in the folder.
    void outputReplacesTheFile()
    {
        WorkingFolder folder;
        QVERIFY(writeFile(kRegister, shopRegister()));
        QVERIFY(writeFile(QStringLiteral("tickets.csv"), "old table"));
        QVERIFY(addAttributes(QStringLiteral("tickets.csv"), FILE_ATTRIBUTE_HIDDEN));
        const ToolRun run = runTool(
            {QStringLiteral("export"), QStringLiteral("--output"), QStringLiteral("tickets.csv")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(readFile(QStringLiteral("tickets.csv")),
                 tools::CsvWriter::exportRegister(shopRegister()));
        QCOMPARE(namesIn(folder.path()), (QStringList {kRegister, QStringLiteral("tickets.csv")}));
        verifyStillHidden(QStringLiteral("tickets.csv"));
    }

    // A file with a second name (a hard link) is written in place: both names still show
    // one file, with the new table.
    void outputWithAnotherNameIsWrittenInPlace()
    {
        WorkingFolder folder;
        QVERIFY(writeFile(kRegister, shopRegister()));
        QVERIFY(writeFile(QStringLiteral("tickets.csv"), "old table, longer than nothing"));
        if (!CreateHardLinkW(folder.file(QStringLiteral("copy.csv")).toStdWString().c_str(),
                             folder.file(QStringLiteral("tickets.csv")).toStdWString().c_str(),
                             nullptr))
            QSKIP("this file system makes no hard links");
        const ToolRun run = runTool(
            {QStringLiteral("export"), QStringLiteral("--output"), QStringLiteral("tickets.csv")});
        QCOMPARE(run.exitCode, 0);
        const QByteArray csv = tools::CsvWriter::exportRegister(shopRegister());
        QCOMPARE(readFile(QStringLiteral("tickets.csv")), csv);
        QCOMPARE(readFile(QStringLiteral("copy.csv")), csv);
        QCOMPARE(
            namesIn(folder.path()),
            (QStringList {kRegister, QStringLiteral("copy.csv"), QStringLiteral("tickets.csv")}));
    }

    // A device is written into, never replaced.
    void outputIntoADevice()
    {
        WorkingFolder folder;
        QVERIFY(writeFile(kRegister, shopRegister()));
        const ToolRun run = runTool(
            {QStringLiteral("export"), QStringLiteral("--output"), QStringLiteral("NUL")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.errText(), QString());
        QCOMPARE(namesIn(folder.path()), QStringList {kRegister});
    }

    // Windows refuses the replace: the old file keeps its bytes and nothing is left beside
    // it, the new file under a name of its own least of all.
    void refusedReplaceLeavesTheOldFile_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("extension");
        QTest::newRow("CSV held open by another program") << false << QStringLiteral("csv");
        QTest::newRow("read-only CSV") << true << QStringLiteral("csv");
        QTest::newRow("workbook held open by another program") << false << QStringLiteral("xlsx");
        QTest::newRow("read-only workbook") << true << QStringLiteral("xlsx");
    }

    void refusedReplaceLeavesTheOldFile()
    {
        QFETCH(bool, readOnly);
        QFETCH(QString, extension);
        WorkingFolder folder;
        const QString output = QStringLiteral("tickets.") + extension;
        QVERIFY(writeFile(kRegister, shopRegister()));
        QVERIFY(writeFile(output, "old table"));
        if (readOnly)
            QVERIFY(addAttributes(output, FILE_ATTRIBUTE_READONLY));
        const HeldFile held(readOnly ? QString() : output);
        QCOMPARE(held.isValid(), !readOnly);

        const ToolRun run = runTool({QStringLiteral("export"), QStringLiteral("--output"), output});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.errText().contains(
                     QStringLiteral("Не удалось записать «%1»: нет доступа").arg(output)),
                 qPrintable(run.errText()));
        QCOMPARE(readFile(output), QByteArray("old table"));
        QCOMPARE(namesIn(folder.path()), (QStringList {kRegister, output}));
        if (readOnly)
            SetFileAttributesW(output.toStdWString().c_str(), FILE_ATTRIBUTE_NORMAL);
    }

    // A backup copy and its restore over a register that changed since: the copy's bytes in
    // the register's place, the register's attributes kept, the register as it was kept as a
    // copy beside it, and no file of the replace left.
    void backupAndRestoreReplaceTheRegister()
    {
        WorkingFolder folder;
        const QByteArray saved = shopRegister();
        QVERIFY(writeFile(kRegister, saved));
        ToolRun run
            = runTool({QStringLiteral("backup"), QStringLiteral("--to"), QStringLiteral("копии")});
        QCOMPARE(run.exitCode, 0);
        const QString copy = onlyCopyIn(QStringLiteral("копии"));
        QVERIFY2(!copy.isEmpty(), qPrintable(namesIn(QStringLiteral("копии")).join(u' ')));
        QCOMPARE(readFile(copy), saved);

        const QByteArray later = registerOf({ticket(QStringLiteral("7"))}, 8);
        QVERIFY(writeFile(kRegister, later));
        QVERIFY(addAttributes(kRegister, FILE_ATTRIBUTE_HIDDEN));
        run = runTool({QStringLiteral("restore"), copy});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(QStringLiteral("восстановлена из копии").toUtf8()),
                 run.out.constData());
        QCOMPARE(readFile(kRegister), saved);
        const QString keptCopy = onlyCopyIn(folder.path());
        QVERIFY(!keptCopy.isEmpty());
        QCOMPARE(readFile(keptCopy), later);
        QCOMPARE(sortedNamesIn(folder.path()),
                 sorted({QString::fromUtf8(tickets::RegisterLock::lockFileName("base.dat")),
                         kRegister, QFileInfo(keptCopy).fileName(), QStringLiteral("копии")}));
        verifyStillHidden(kRegister);
    }

    // The daily backup runs while the program is open: the program's lock is on a file of its
    // own, and the register is read sharing everything a save of the program needs.
    void backupWhileTheProgramIsOpen_data()
    {
        QTest::addColumn<bool>("registerHeldOpen");
        QTest::newRow("the program's lock held") << false;
        QTest::newRow("the register open in another program too") << true;
    }

    void backupWhileTheProgramIsOpen()
    {
        QFETCH(bool, registerHeldOpen);
        WorkingFolder folder;
        QVERIFY(writeFile(kRegister, shopRegister()));
        const tickets::RegisterLock program;
        QVERIFY(program.held());
        const HeldFile held(registerHeldOpen ? kRegister : QString());
        QCOMPARE(held.isValid(), registerHeldOpen);
        const ToolRun run
            = runTool({QStringLiteral("backup"), QStringLiteral("--to"), QStringLiteral("copies")});
        QCOMPARE(run.exitCode, 0);
        const QString copy = onlyCopyIn(QStringLiteral("copies"));
        QVERIFY(!copy.isEmpty());
        QCOMPARE(readFile(copy), shopRegister());
    }

    // Rotation removes the register's oldest copies by name, and nothing else: not the copies
    // of another register or of earlier versions, not a folder named like a copy.
    void rotationRemovesOnlyTheOldestCopies()
    {
        WorkingFolder folder;
        QVERIFY(writeFile(kRegister, shopRegister()));
        QVERIFY(QDir().mkdir(QStringLiteral("copies")));
        const QString mark = tools::BackupFolder::registerMark(kRegister);
        const auto copyOn = [&mark](int day) {
            return tools::BackupFolder::copyName(QDateTime(QDate(2020, 1, day), QTime(9, 0)), mark);
        };
        const QStringList others
            = {QStringLiteral("notes.txt"), QStringLiteral("base-2000-01-03-000000.dat"),
               tools::BackupFolder::copyName(
                   QDateTime(QDate(2019, 1, 1), QTime(9, 0)),
                   tools::BackupFolder::registerMark(QStringLiteral("other/base.dat")))};
        QDir copies(QStringLiteral("copies"));
        for (const QString &name : others)
            QVERIFY(writeFile(copies.filePath(name), "mine"));
        for (int day : {1, 2, 3})
            QVERIFY(writeFile(copies.filePath(copyOn(day)),
                              registerOf({ticket(QString::number(day))}, 9)));
        QVERIFY(copies.mkdir(copyOn(4)));

        const ToolRun run
            = runTool({QStringLiteral("backup"), QStringLiteral("--to"), QStringLiteral("copies"),
                       QStringLiteral("--keep"), QStringLiteral("2")});
        QCOMPARE(run.exitCode, 0);
        for (int day : {1, 2})
            QVERIFY2(
                run.out.contains(
                    QStringLiteral("Удалена старая копия «copies\\%1»").arg(copyOn(day)).toUtf8()),
                run.out.constData());
        const tools::BackupFolder kept(QStringLiteral("copies"), kRegister);
        QCOMPARE(kept.copies().size(), 2);
        QCOMPARE(kept.copies().at(1), copyOn(3));
        QCOMPARE(readFile(kept.pathOf(kept.copies().at(0))), shopRegister());
        for (const QString &name : others)
            QCOMPARE(readFile(copies.filePath(name)), QByteArray("mine"));
        QVERIFY(QFileInfo(copies.filePath(copyOn(4))).isDir());
    }

    // Killed while it writes, a backup leaves whole copies only: the copy gets its name once
    // it is complete and flushed, and what a killed one left under its pending name goes
    // with the next backup.
    void killedBackupLeavesWholeCopiesOnly()
    {
        WorkingFolder folder;
        QList<QStringList> tickets;
        for (int number = 1; number <= 20000; ++number)
            tickets << ticket(QString::number(number));
        QList<QByteArray> registers;
        const QStringList arguments
            = {QStringLiteral("backup"), QStringLiteral("--to"), QStringLiteral("copies")};
        const auto pendingCopy = [] {
            return !QDir(QStringLiteral("copies"))
                        .entryList({QStringLiteral("*.tolvik-new")}, QDir::Files | QDir::Hidden)
                        .isEmpty();
        };
        int killedWriting = 0;
        for (int round = 0; round < 5; ++round) {
            // Each round a register of its own, so that each one's backup writes a copy.
            registers << registerOf(tickets, 20001 + round);
            QVERIFY(writeFile(kRegister, registers.last()));
            QProcess backup;
            backup.start(QStringLiteral(TOLVIK_REGISTER), arguments);
            QVERIFY(backup.waitForStarted());
            for (int wait = 0;
                 wait < 2000 && !pendingCopy() && backup.state() != QProcess::NotRunning; ++wait)
                QThread::msleep(5);
            QThread::msleep(round * 20);
            killedWriting += backup.state() != QProcess::NotRunning;
            QVERIFY(testsupport::killProcessTree(backup));
            // Its console host went with it, instead of holding this test's output open.
            QTRY_COMPARE(testsupport::childProcessesAlive(), QStringList());
            const tools::BackupFolder copies(QStringLiteral("copies"), kRegister);
            for (const QString &name : copies.copies())
                QVERIFY2(registers.contains(readFile(copies.pathOf(name))), qPrintable(name));
        }
        QVERIFY(killedWriting > 0);
        registers << registerOf(tickets, 30000);
        QVERIFY(writeFile(kRegister, registers.last()));
        const ToolRun last = runTool(arguments);
        QCOMPARE(last.exitCode, 0);
        QVERIFY(!pendingCopy());
        const tools::BackupFolder copies(QStringLiteral("copies"), kRegister);
        QCOMPARE(readFile(copies.pathOf(copies.copies().first())), registers.last());
        // Whole copies only: nothing under a pending name beside them.
        QCOMPARE(sortedNamesIn(QStringLiteral("copies")), sorted(copies.copies()));
    }

    // The replace of the register refused by Windows: the register as it was, nothing of the
    // replace beside it, and the copy of the register that restore made first.
    void refusedRestoreLeavesTheRegister()
    {
        WorkingFolder folder;
        const QByteArray current = shopRegister();
        const QByteArray copy = registerOf({ticket(QStringLiteral("7"))}, 8);
        QVERIFY(QDir().mkdir(QStringLiteral("stick")));
        QVERIFY(writeFile(QStringLiteral("stick/base-2026-01-02-030405.dat"), copy));
        QVERIFY(writeFile(kRegister, current));
        const HeldFile held(kRegister);
        QVERIFY(held.isValid());

        const ToolRun run = runTool(
            {QStringLiteral("restore"), QStringLiteral("stick/base-2026-01-02-030405.dat")});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.errText().contains(QStringLiteral("Не удалось заменить базу «base.dat»")),
                 qPrintable(run.errText()));
        QCOMPARE(readFile(kRegister), current);
        const QString keptCopy = onlyCopyIn(folder.path());
        QVERIFY(!keptCopy.isEmpty());
        QCOMPARE(readFile(keptCopy), current);
        QCOMPARE(sortedNamesIn(folder.path()),
                 sorted({QString::fromUtf8(tickets::RegisterLock::lockFileName("base.dat")),
                         kRegister, QFileInfo(keptCopy).fileName(), QStringLiteral("stick")}));
    }

    // While a copy of the program holds the register's lock, restore changes nothing.
    void restoreWaitsForTheProgram()
    {
        WorkingFolder folder;
        QVERIFY(writeFile(kRegister, shopRegister()));
        QVERIFY(
            writeFile(QStringLiteral("copy.dat"), registerOf({ticket(QStringLiteral("7"))}, 8)));
        const tickets::RegisterLock program;
        QVERIFY(program.held());
        const QStringList before = namesIn(folder.path());

        const ToolRun run = runTool({QStringLiteral("restore"), QStringLiteral("copy.dat")});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.errText().contains(QStringLiteral("открыта в программе Tolvik")),
                 qPrintable(run.errText()));
        QCOMPARE(readFile(kRegister), shopRegister());
        QCOMPARE(namesIn(folder.path()), before);
    }

    // A file name outside every ANSI code page arrives whole through the wide command line.
    void fileNamesOutsideTheCodePage()
    {
        WorkingFolder folder;
        const QString name = QStringLiteral("база-ქართ-日本.dat");
        QVERIFY(writeFile(name, shopRegister()));
        const QString output = QStringLiteral("выгрузка-ελλη.csv");
        const ToolRun run
            = runTool({QStringLiteral("export"), name, QStringLiteral("--output"), output});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.errText(), QString());
        QCOMPARE(readFile(output), tools::CsvWriter::exportRegister(shopRegister()));
    }

    // The workbook is made in the temporary folder first: one whose path the ANSI code page
    // cannot hold (a user's name in another script) still takes it.
    void workbookWithATemporaryFolderOutsideTheCodePage()
    {
        WorkingFolder folder;
        QVERIFY(writeFile(kRegister, shopRegister()));
        const QString temporary = folder.file(QStringLiteral("временная-ქართ-Әлия"));
        QVERIFY(QDir().mkdir(temporary));
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMP"), QDir::toNativeSeparators(temporary));
        environment.insert(QStringLiteral("TEMP"), QDir::toNativeSeparators(temporary));
        process.setProcessEnvironment(environment);
        process.start(
            QStringLiteral(TOLVIK_REGISTER),
            {QStringLiteral("export"), QStringLiteral("--output"), QStringLiteral("tickets.xlsx")});
        const ToolRun run = finishRun(process);
        QCOMPARE(run.errText(), QString());
        QCOMPARE(run.exitCode, 0);
        QVERIFY(readFile(QStringLiteral("tickets.xlsx")).startsWith("PK"));
        QCOMPARE(namesIn(temporary), QStringList());
    }

    // A symbolic link of the running user's own is followed: the file it points at gets the
    // table and the link stays a link.
    void ownLinkIsFollowed()
    {
        WorkingFolder folder;
        QVERIFY(writeFile(kRegister, shopRegister()));
        QVERIFY(writeFile(QStringLiteral("real.csv"), "old table"));
        const std::wstring link
            = QDir::toNativeSeparators(folder.file(QStringLiteral("link.csv"))).toStdWString();
        const std::wstring target
            = QDir::toNativeSeparators(folder.file(QStringLiteral("real.csv"))).toStdWString();
        if (!CreateSymbolicLinkW(link.c_str(), target.c_str(),
                                 SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
            QSKIP(qPrintable(QStringLiteral("this system makes no symbolic link (error %1)")
                                 .arg(GetLastError())));
        // Wine's CreateSymbolicLinkW reports success and makes nothing.
        if (attributesOf(QStringLiteral("link.csv")) == INVALID_FILE_ATTRIBUTES)
            QSKIP("no symbolic link was made: wine makes none");
        const ToolRun run = runTool(
            {QStringLiteral("export"), QStringLiteral("--output"), QStringLiteral("link.csv")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(readFile(QStringLiteral("real.csv")),
                 tools::CsvWriter::exportRegister(shopRegister()));
        QVERIFY(attributesOf(QStringLiteral("link.csv")) & FILE_ATTRIBUTE_REPARSE_POINT);
        QCOMPARE(namesIn(folder.path()),
                 (QStringList {kRegister, QStringLiteral("link.csv"), QStringLiteral("real.csv")}));
    }
};

TOLVIK_TEST_CLASS(ToolFilesTest)
#include "test_ToolFiles.moc"
