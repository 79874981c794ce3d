// The channel between copies on Windows: a named pipe on this computer only, open to the
// user who runs the program. The later copy lets the pipe's owner take the foreground before
// it sends its request: Windows gives the foreground only to a process the foreground
// process allows.
#include "RunningCopyNative.h"

#include <QWinEventNotifier>

#include <windows.h>

#include <sddl.h>

#include <memory>

namespace platform::runningcopy {

namespace {

struct HandleCloser
{
    void operator()(HANDLE handle) const
    {
        if (handle && handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
};
using Handle = std::unique_ptr<void, HandleCloser>;

std::wstring wide(const QString &text)
{
    return text.toStdWString();
}

// "D:P(A;;GA;;;<user>)": the user who runs this process, and no one else, may use the pipe.
PSECURITY_DESCRIPTOR userOnlyDescriptor()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return nullptr;
    const Handle tokenHandle(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::unique_ptr<BYTE[]> buffer(new BYTE[size ? size : 1]);
    if (!GetTokenInformation(token, TokenUser, buffer.get(), size, &size))
        return nullptr;
    LPWSTR sid = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER *>(buffer.get())->User.Sid, &sid))
        return nullptr;
    const std::wstring sddl = L"D:P(A;;GA;;;" + std::wstring(sid) + L")";
    LocalFree(sid);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr))
        return nullptr;
    return descriptor;
}

// One pipe instance, taking one client at a time: it waits for a connection, reads the one
// byte of its request, lets the client go and waits again.
class PipeListener : public NativeListener
{
public:
    PipeListener(HANDLE pipe, HANDLE event, std::function<void(char)> received)
        : m_pipe(pipe)
        , m_event(event)
        , m_received(std::move(received))
        , m_notifier(event)
    {
        QObject::connect(&m_notifier, &QWinEventNotifier::activated, [this] { step(); });
        waitForClient();
    }

    ~PipeListener() override
    {
        m_notifier.setEnabled(false);
        // The system must be done with the pending wait before its OVERLAPPED goes.
        DWORD got = 0;
        if (CancelIo(m_pipe.get()))
            GetOverlappedResult(m_pipe.get(), &m_overlapped, &got, TRUE);
    }

private:
    void waitForClient()
    {
        for (;;) {
            m_reading = false;
            m_overlapped = {};
            m_overlapped.hEvent = m_event.get();
            ResetEvent(m_event.get());
            if (ConnectNamedPipe(m_pipe.get(), &m_overlapped)) {
                startRead();
                return;
            }
            const DWORD error = GetLastError();
            if (error == ERROR_IO_PENDING)
                return;
            if (error == ERROR_PIPE_CONNECTED) {
                startRead();
                return;
            }
            // A client that came and went before it was seen.
            if (!DisconnectNamedPipe(m_pipe.get()))
                return;
        }
    }

    void startRead()
    {
        m_reading = true;
        m_overlapped = {};
        m_overlapped.hEvent = m_event.get();
        ResetEvent(m_event.get());
        DWORD got = 0;
        if (ReadFile(m_pipe.get(), &m_request, 1, &got, &m_overlapped)) {
            finishRead(got);
            return;
        }
        if (GetLastError() != ERROR_IO_PENDING)
            finishRead(0);
    }

    void finishRead(DWORD got)
    {
        DisconnectNamedPipe(m_pipe.get());
        if (got == 1)
            m_received(m_request);
        waitForClient();
    }

    void step()
    {
        DWORD got = 0;
        const bool done = GetOverlappedResult(m_pipe.get(), &m_overlapped, &got, FALSE);
        if (!m_reading) {
            if (done || GetLastError() == ERROR_PIPE_CONNECTED)
                startRead();
            else
                waitForClient();
            return;
        }
        finishRead(done ? got : 0);
    }

    Handle m_pipe;
    Handle m_event;
    std::function<void(char)> m_received;
    QWinEventNotifier m_notifier;
    OVERLAPPED m_overlapped {};
    bool m_reading = false;
    char m_request = 0;
};

} // namespace

QByteArray folderIdentity(const QString &folder)
{
    const Handle handle(CreateFileW(wide(folder).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (handle.get() == INVALID_HANDLE_VALUE)
        return {};
    BY_HANDLE_FILE_INFORMATION information {};
    if (!GetFileInformationByHandle(handle.get(), &information))
        return {};
    return QByteArray::number(qulonglong(information.dwVolumeSerialNumber)) + ':'
        + QByteArray::number((qulonglong(information.nFileIndexHigh) << 32)
                             | information.nFileIndexLow);
}

QString channelAddress(const QByteArray &name)
{
    return QStringLiteral("\\\\.\\pipe\\") + QString::fromLatin1(name);
}

std::unique_ptr<NativeListener> listen(const QString &address, std::function<void(char)> received)
{
    const PSECURITY_DESCRIPTOR descriptor = userOnlyDescriptor();
    if (!descriptor)
        return nullptr;
    SECURITY_ATTRIBUTES security = {sizeof security, descriptor, FALSE};
    // The first instance only: a pipe of this name that someone else made is not joined.
    const HANDLE pipe = CreateNamedPipeW(
        wide(address).c_str(),
        PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 16, 0,
        &security);
    LocalFree(descriptor);
    if (pipe == INVALID_HANDLE_VALUE)
        return nullptr;
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!event) {
        CloseHandle(pipe);
        return nullptr;
    }
    return std::make_unique<PipeListener>(pipe, event, std::move(received));
}

bool send(const QString &address, char request, int waitMilliseconds)
{
    const std::wstring name = wide(address);
    Handle pipe;
    for (int attempt = 0; attempt < 2; ++attempt) {
        pipe.reset(CreateFileW(name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, nullptr,
                               OPEN_EXISTING, SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                               nullptr));
        if (pipe.get() != INVALID_HANDLE_VALUE)
            break;
        // Busy with another copy's request: wait for it once.
        if (GetLastError() != ERROR_PIPE_BUSY || attempt > 0
            || !WaitNamedPipeW(name.c_str(), DWORD(waitMilliseconds)))
            return false;
    }
    if (pipe.get() == INVALID_HANDLE_VALUE)
        return false;
    ULONG owner = 0;
    if (GetNamedPipeServerProcessId(pipe.get(), &owner))
        AllowSetForegroundWindow(owner);
    DWORD written = 0;
    return WriteFile(pipe.get(), &request, 1, &written, nullptr) && written == 1;
}

} // namespace platform::runningcopy
