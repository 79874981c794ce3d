// The pending file on Windows: written beside its final name ("NAME.tolvik-new"), flushed,
// then given the final name by MoveFileExW, or put over the old file by ReplaceFileW, which
// keeps the old file's attributes, access list and streams. Windows files have no POSIX mode
// or numeric owner: what a new file may be to others comes from its folder's access list.
#include "tools/PendingFile.h"

#include "register/LinkRule.h"
#include "register/NativeFile.h"
#include "tools/FileName.h"
#include "tools/ToolText.h"

#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace tools {
namespace {

std::wstring wide(const QByteArray &utf8)
{
    return QString::fromUtf8(utf8).toStdWString();
}

QByteArray utf8(const QString &path)
{
    return path.toUtf8();
}

HANDLE handleOf(int fd)
{
    return HANDLE(::_get_osfhandle(fd));
}

} // namespace

// m_folder holds the full path whose pending file is written, m_name the final path (both
// UTF-8); m_temporaryName is set while the pending file exists.
PendingFile::PendingFile(QString finalPath)
    : m_finalPath(std::move(finalPath))
{
}

PendingFile::PendingFile(int, QByteArray, QString finalPath)
    : m_finalPath(std::move(finalPath))
{
}

PendingFile::~PendingFile()
{
    discard();
}

bool PendingFile::fail()
{
    return fail(tickets::errnoOfWindowsError(GetLastError()));
}

bool PendingFile::fail(int error)
{
    m_error = error;
    return false;
}

QString PendingFile::failure(const QString &what) const
{
    if (m_linkRefused)
        return QStringLiteral("%1 %2: %3").arg(what, quoted(m_finalPath), linkRefusedReason());
    return fileMessage(what, m_finalPath, m_error);
}

bool PendingFile::openFolder()
{
    const QString folder = QFileInfo(m_finalPath).path();
    if (!tickets::refusedLinkOnTheWay(folder).isEmpty()) {
        m_linkRefused = true;
        return fail(EPERM);
    }
    const DWORD attributes = GetFileAttributesW(tickets::nativePath(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return fail();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return fail(ENOTDIR);
    return true;
}

bool PendingFile::open(mode_t)
{
    if (!openFolder())
        return false;
    m_name = utf8(tickets::followedPath(m_finalPath));
    m_folder = m_name;
    const std::wstring target = wide(m_folder);
    tickets::finishInterruptedReplace(target);
    const HANDLE file = tickets::createPending(target);
    if (file == INVALID_HANDLE_VALUE)
        return fail();
    m_temporaryName = utf8(QString::fromStdWString(tickets::pendingPath(target)));
    m_fd = ::_open_osfhandle(intptr_t(file), _O_WRONLY | _O_BINARY);
    if (m_fd < 0) {
        CloseHandle(file);
        return fail(EMFILE);
    }
    return true;
}

bool PendingFile::write(QByteArrayView bytes)
{
    return (m_fd >= 0 && tickets::writeWhole(handleOf(m_fd), bytes)) || fail();
}

bool PendingFile::setModeAndOwner(mode_t, uid_t, gid_t)
{
    return m_fd >= 0 || fail(EBADF);
}

bool PendingFile::keepFileAt(const tickets::RegisterPlace &)
{
    // ReplaceFileW gives the new file what the old one is.
    return m_fd >= 0 || fail(EBADF);
}

// Flushes the pending file and closes it, once.
bool PendingFile::syncData()
{
    if (m_fd < 0)
        return !m_temporaryName.isEmpty() || fail(EBADF);
    const bool flushed = FlushFileBuffers(handleOf(m_fd));
    const DWORD error = GetLastError();
    const bool closed = ::_close(m_fd) == 0;
    m_fd = -1;
    if (!flushed)
        return fail(tickets::errnoOfWindowsError(error));
    return closed || fail(EIO);
}

bool PendingFile::commitNew()
{
    if (m_temporaryName.isEmpty() || !syncData())
        return false;
    if (!MoveFileExW(wide(m_temporaryName).c_str(), wide(m_name).c_str(), MOVEFILE_WRITE_THROUGH))
        return fail(); // kept for another final name
    m_temporaryName.clear();
    return true;
}

void PendingFile::setFinalName(const QString &finalPath)
{
    m_finalPath = finalPath;
    m_name = utf8(QString::fromStdWString(tickets::nativePath(finalPath)));
}

bool PendingFile::commitReplace()
{
    if (m_temporaryName.isEmpty() || !syncData())
        return false;
    const std::wstring target = wide(m_folder);
    if (!tickets::putInPlace(target, tickets::nativeExists(target))) {
        fail();
        discard();
        return false;
    }
    m_temporaryName.clear();
    return true;
}

void PendingFile::discard()
{
    if (m_fd >= 0) {
        ::_close(m_fd);
        m_fd = -1;
    }
    if (!m_temporaryName.isEmpty()) {
        DeleteFileW(wide(m_temporaryName).c_str());
        m_temporaryName.clear();
    }
}

} // namespace tools
