// The folder lock on Windows: LockFileEx on a lock file of its own beside the register,
// never on base.dat itself, which ReplaceFileW and the backup must stay free to replace and
// read. Windows drops the lock with the last handle, when the process ends however it ends.
#include "register/RegisterLock.h"

#include <QDir>
#include <QFile>

#include <io.h>
#include <windows.h>

namespace tickets {

RegisterLock::RegisterLock(const QByteArray &folder)
{
    const QString base = folder.isEmpty() ? QStringLiteral(".") : QFile::decodeName(folder);
    const std::wstring path
        = QDir::toNativeSeparators(base + QStringLiteral("/.base.dat.lock")).toStdWString();
    // Hidden, as a file whose name starts with a dot is elsewhere. Nothing is ever written,
    // and reading is all that LockFileEx needs, so a read-only lock file locks too.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    OVERLAPPED at = {};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD error = GetLastError();
        m_state = error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? State::HeldElsewhere
                                                                             : State::Unavailable;
        CloseHandle(file);
        return;
    }
    // The C runtime's descriptor owns the handle from here and closes it with itself.
    m_descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), 0);
    if (m_descriptor < 0) {
        CloseHandle(file);
        return;
    }
    m_state = State::Held;
}

RegisterLock::~RegisterLock()
{
    if (m_descriptor >= 0)
        _close(m_descriptor);
}

} // namespace tickets
