// A second start through the launcher, as the Start menu's shortcut does it, while a first
// copy holds the user's register: the second copy's message is the foreground window, the
// copy ends once it is answered, and the first copy's window then comes to the foreground,
// back from minimised. The copies run on Windows' own windows here, not offscreen.
#include "Starter.h"
#include "TestMain.h"
#include "platform/RunningCopy.h"
#include "register/RegisterFile.h"
#include "register/TicketTable.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

#include <functional>

namespace {

// The build's programs, by their paths on the machine that built them, which wine reaches
// through its drive Z:.
QString builtProgram(const char *path)
{
    return QDir::toNativeSeparators(QStringLiteral("Z:") + QString::fromUtf8(path));
}

bool waitFor(const std::function<bool()> &condition, int milliseconds = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        Sleep(20);
    }
    return true;
}

DWORD processOf(HWND window)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process;
}

// A visible top-level window captioned "Tolvik" of the process given, or of any process but
// the one given.
HWND tolvikWindow(DWORD process, bool ofThatProcess)
{
    struct Search
    {
        DWORD process;
        bool ofThatProcess;
        HWND found;
    } search {process, ofThatProcess, nullptr};
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto *search = reinterpret_cast<Search *>(parameter);
            wchar_t caption[64] = {};
            GetWindowTextW(window, caption, 64);
            const bool same = processOf(window) == search->process;
            if (IsWindowVisible(window) && std::wstring(caption) == L"Tolvik"
                && same == search->ofThatProcess) {
                search->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A full register, 65534 tickets, so that reading it takes the first copy a while.
bool writeFullRegister(const QString &path)
{
    tickets::TicketTable table;
    for (int row = 1; row <= 65534; ++row) {
        tickets::RowCells cells;
        cells[tickets::colTicketNo] = QString::number(row);
        cells[tickets::colClientName] = QStringLiteral("Клиент %1").arg(row);
        cells[tickets::colStatus] = QStringLiteral("-");
        table.setRowCellsQuietly(row, cells);
    }
    tickets::ProgramVariables counter;
    counter.NextTicketNo = 65535;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QFileInfo(path).absolutePath());
    const bool saved = tickets::RegisterFile().save(table, counter);
    QDir::setCurrent(previous);
    return saved;
}

// Whether the copy that holds the register in folder listens for later copies yet: it does
// from before it reads the register.
bool listening(const QString &folder)
{
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder);
    const QString address = platform::runningCopyAddress(QStringLiteral("base.dat"));
    QDir::setCurrent(previous);
    return WaitNamedPipeW(address.toStdWString().c_str(), 1) != FALSE;
}

// Whether this session can show windows at all: wine started without a display cannot.
bool windowsCanBeShown()
{
    const HWND probe = CreateWindowExW(0, L"STATIC", L"probe", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                       nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!probe)
        return false;
    DestroyWindow(probe);
    return true;
}

// Ends the process when the test ends, passed or not: a copy left running would hold the
// register of the next row.
struct EndsWithTest
{
    HANDLE process;
    ~EndsWithTest()
    {
        if (!process)
            return;
        TerminateProcess(process, 0);
        WaitForSingleObject(process, 20000);
        CloseHandle(process);
    }
};

} // namespace

class SecondStartTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void throughTheLauncher_data();
    void throughTheLauncher();

private:
    QTemporaryDir m_programs; // tolvik.exe beside the launcher, as installed
    QString m_folder; // the user's register folder, %USERPROFILE%\Tolvik
    bool m_madeFolder = false;
};

void SecondStartTest::initTestCase()
{
    if (!windowsCanBeShown())
        QSKIP("wine has no display in this session, so no window can be shown; run under a "
              "display (Xvfb) for these tests");
    QVERIFY(m_programs.isValid());
    QVERIFY(QFile::copy(builtProgram(TOLVIK_PROGRAM), m_programs.filePath("tolvik.exe")));
    QVERIFY(QFile::copy(builtProgram(TOLVIK_LAUNCHER), m_programs.filePath("tolvik-launch.exe")));
    m_folder = QString::fromStdWString(starter::registerFolder());
    QVERIFY(!m_folder.isEmpty());
    m_madeFolder = !QFileInfo::exists(m_folder);
    QVERIFY(QDir().mkpath(m_folder));
    // The copies draw on Windows' windows, whatever platform the tests themselves use.
    qputenv("QT_QPA_PLATFORM", "windows");
}

void SecondStartTest::cleanupTestCase()
{
    QFile::remove(QDir(m_folder).filePath(QStringLiteral("base.dat")));
    QFile::remove(QDir(m_folder).filePath(QStringLiteral(".base.dat.lock")));
    if (m_madeFolder)
        QDir(m_folder).removeRecursively();
}

void SecondStartTest::throughTheLauncher_data()
{
    QTest::addColumn<QString>("stored"); // "none": the first copy shows its message
    QTest::addColumn<bool>("minimised"); // the first copy's window minimised meanwhile
    QTest::newRow("idle") << "empty" << false;
    QTest::newRow("idle, minimised") << "empty" << true;
    QTest::newRow("showing its start message") << "none" << false;
    QTest::newRow("reading its register") << "full" << false;
}

void SecondStartTest::throughTheLauncher()
{
    QFETCH(QString, stored);
    QFETCH(bool, minimised);
    const QString base = QDir(m_folder).filePath(QStringLiteral("base.dat"));
    QFile::remove(base);
    if (stored == u"empty")
        QVERIFY(QFile(base).open(QIODevice::WriteOnly));
    else if (stored == u"full")
        QVERIFY(writeFullRegister(base));

    const std::wstring folder = QDir::toNativeSeparators(m_folder).toStdWString();
    const HANDLE first = starter::startProgram(
        QDir::toNativeSeparators(m_programs.filePath("tolvik.exe")).toStdWString(), {}, folder, 0);
    QVERIFY(first);
    const EndsWithTest firstEnds {first};
    const DWORD firstId = GetProcessId(first);
    HWND firstWindow = nullptr;
    const bool whileReading = stored == u"full";
    if (whileReading)
        QVERIFY(waitFor([&] { return listening(m_folder); }));
    else
        QVERIFY(waitFor([&] { return (firstWindow = tolvikWindow(firstId, true)) != nullptr; }));
    if (minimised) {
        ShowWindow(firstWindow, SW_MINIMIZE);
        QVERIFY(waitFor([&] { return IsIconic(firstWindow) != FALSE; }));
    }

    const HANDLE launcher = starter::startProgram(
        QDir::toNativeSeparators(m_programs.filePath("tolvik-launch.exe")).toStdWString(), {},
        folder, 0);
    QVERIFY(launcher);
    QCOMPARE(WaitForSingleObject(launcher, 20000), DWORD(WAIT_OBJECT_0));
    CloseHandle(launcher);

    // The second copy's message, in front.
    HWND message = nullptr;
    QVERIFY(waitFor([&] { return (message = tolvikWindow(firstId, false)) != nullptr; }));
    QVERIFY(waitFor([&] { return GetForegroundWindow() == message; }, 5000));
    const DWORD secondId = processOf(message);
    const HANDLE second = OpenProcess(
        SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, secondId);
    QVERIFY(second);
    const EndsWithTest secondEnds {second};
    // OK, as the box's close box answers it.
    PostMessageW(message, WM_CLOSE, 0, 0);
    QCOMPARE(WaitForSingleObject(second, 20000), DWORD(WAIT_OBJECT_0));
    DWORD exitCode = 0;
    QVERIFY(GetExitCodeProcess(second, &exitCode));
    QCOMPARE(exitCode, DWORD(1));

    // The first copy's window the user works in, in front and no longer minimised.
    QVERIFY(waitFor([&] { return processOf(GetForegroundWindow()) == firstId; }, 20000));
    if (!firstWindow)
        firstWindow = tolvikWindow(firstId, true);
    QVERIFY(firstWindow);
    QVERIFY(!IsIconic(firstWindow));
}

TOLVIK_TEST_CLASS(SecondStartTest)

#include "test_SecondStart.moc"
