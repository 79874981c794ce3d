// The register's lock on Windows: LockFileEx on a lock file of its own beside the register,
// never on base.dat itself, which ReplaceFileW and the backup must stay free to replace and
// read. Windows drops the lock with the last handle, when the process ends however it ends.
#include "register/RegisterLock.h"

#include "register/LinkRule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <io.h>
#include <windows.h>

namespace tickets {

QByteArray RegisterLock::lockFileName(const QByteArray &registerName)
{
    return '.' + registerName + ".lock";
}

RegisterLock::RegisterLock(const QByteArray &fileName)
{
    // Windows names are UTF-16: the bytes are their UTF-8, which holds every one of them.
    const QString registerName = QString::fromUtf8(fileName);
    // Beside the file the name's links lead to, as the POSIX lock is: every name of one
    // register gets one lock.
    const QFileInfo registerFile(followedPath(registerName));
    const QString lockPath = registerFile.dir().filePath(
        QString::fromUtf8(lockFileName(registerFile.fileName().toUtf8())));
    const std::wstring path = QDir::toNativeSeparators(lockPath).toStdWString();
    // Hidden, as a file whose name starts with a dot is elsewhere. Nothing is ever written,
    // and reading is all that LockFileEx needs, so a read-only lock file locks too.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        m_error = int(GetLastError());
        m_failure = QStringLiteral("база «%1» не заблокирована: файл блокировки %2: ошибка "
                                   "Windows %3")
                        .arg(registerName, QDir::toNativeSeparators(lockPath))
                        .arg(m_error);
        return;
    }
    OVERLAPPED at = {};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
            m_state = State::HeldElsewhere;
            return;
        }
        m_error = int(error);
        m_failure = QStringLiteral("база «%1» не заблокирована: файл блокировки %2: ошибка "
                                   "Windows %3")
                        .arg(registerName, QDir::toNativeSeparators(lockPath))
                        .arg(m_error);
        return;
    }
    // The C runtime's descriptor owns the handle from here and closes it with itself.
    m_lockFile = _open_osfhandle(reinterpret_cast<intptr_t>(file), 0);
    if (m_lockFile < 0) {
        CloseHandle(file);
        m_failure = QStringLiteral("база «%1» не заблокирована: файл блокировки %2")
                        .arg(registerName, QDir::toNativeSeparators(lockPath));
        return;
    }
    m_state = State::Held;
}

RegisterLock::~RegisterLock()
{
    if (m_lockFile >= 0)
        _close(m_lockFile);
}

// Saves on Windows never rewrite the register's bytes in place: each one replaces the file
// whole, so a copy never meets a half-written register and there is nothing to lock.
ContentsLock lockRegisterContents(int, bool, int)
{
    return ContentsLock::Unsupported;
}

} // namespace tickets
