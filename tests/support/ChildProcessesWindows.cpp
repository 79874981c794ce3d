// Child processes on Windows, kept in a job object: the test program puts itself into a job
// that ends all its members when its last handle closes, which is when the test program
// ends. Every process started from then on is a member, with the processes it starts in turn
// (a console program's console host among them). The job's list of members tells what is
// still running; a process's children are found by their parent's id among the members.
#include "ChildProcesses.h"

#include <QString>

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <vector>

namespace testsupport {
namespace {

HANDLE theJob = nullptr;

std::vector<DWORD> jobMembers()
{
    std::vector<DWORD> members;
    if (!theJob)
        return members;
    constexpr DWORD kRoom = 1024;
    std::vector<unsigned char> buffer(sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST)
                                      + kRoom * sizeof(ULONG_PTR));
    auto *list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST *>(buffer.data());
    if (!QueryInformationJobObject(theJob, JobObjectBasicProcessIdList, list, DWORD(buffer.size()),
                                   nullptr))
        return members;
    for (DWORD i = 0; i < list->NumberOfProcessIdsInList; ++i) {
        const DWORD id = DWORD(list->ProcessIdList[i]);
        if (id != GetCurrentProcessId())
            members.push_back(id);
    }
    return members;
}

QString processName(DWORD id)
{
    QString name = QStringLiteral("?");
    if (HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id)) {
        wchar_t path[MAX_PATH];
        DWORD size = MAX_PATH;
        if (QueryFullProcessImageNameW(process, 0, path, &size))
            name = QString::fromWCharArray(path, int(size)).section(u'\\', -1);
        CloseHandle(process);
    }
    return QStringLiteral("%1 (%2)").arg(name).arg(id);
}

// Ends a process and waits for it, up to ten seconds.
void endProcess(DWORD id)
{
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
    if (!process)
        return;
    TerminateProcess(process, 1);
    WaitForSingleObject(process, 10000);
    CloseHandle(process);
}

// The ids of the processes that root started, directly or not, among the job's members.
std::vector<DWORD> descendantsOf(DWORD root)
{
    std::vector<std::pair<DWORD, DWORD>> parentOf; // (process, parent)
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return {};
    PROCESSENTRY32W entry {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry))
        parentOf.emplace_back(entry.th32ProcessID, entry.th32ParentProcessID);
    CloseHandle(snapshot);

    const std::vector<DWORD> members = jobMembers();
    const auto isMember = [&](DWORD id) {
        return std::find(members.begin(), members.end(), id) != members.end();
    };
    std::vector<DWORD> found {root};
    for (std::size_t next = 0; next < found.size(); ++next) {
        for (const auto &[process, parent] : parentOf) {
            if (parent == found[next] && isMember(process)
                && std::find(found.begin(), found.end(), process) == found.end())
                found.push_back(process);
        }
    }
    found.erase(found.begin());
    return found;
}

} // namespace

void keepChildProcessesWithThisProgram()
{
    if (theJob)
        return;
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job)
        return;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)
        || !AssignProcessToJobObject(job, GetCurrentProcess())) {
        CloseHandle(job);
        return;
    }
    // Never closed: the system closes it when this program ends, and so ends the members.
    theJob = job;
}

QStringList childProcessesAlive()
{
    QStringList alive;
    for (DWORD id : jobMembers())
        alive << processName(id);
    return alive;
}

void endChildProcesses()
{
    for (DWORD id : jobMembers())
        endProcess(id);
}

bool killProcessTree(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return true;
    // Its children are looked for once it can start no more: after it is told to end, and
    // again once it has ended, for one whose start was under way as it was killed. A child
    // keeps its parent's id as its parent's after the parent has gone.
    const DWORD id = DWORD(process.processId());
    process.kill();
    std::vector<DWORD> descendants = descendantsOf(id);
    const bool ended = process.waitForFinished();
    for (DWORD late : descendantsOf(id)) {
        if (std::find(descendants.begin(), descendants.end(), late) == descendants.end())
            descendants.push_back(late);
    }
    for (DWORD child : descendants)
        endProcess(child);
    return ended;
}

} // namespace testsupport
