// The pending file on Windows: written beside its final name ("NAME.tolvik-new", as the
// program's own saves write theirs), flushed, then given the final name by MoveFileExW, or put
// over the old file by ReplaceFileW, which keeps the old file's attributes, access list and
// streams: that is what a new file keeps of the old one here. Windows files have no POSIX mode
// or numeric owner: what a new file is to others comes from its folder's access list.
#include "register/PendingFile.h"

#include "platform/FileCallsWindows.h"

#include "register/LinkRule.h"
#include "register/NativeFile.h"

#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace tickets {
namespace {

std::wstring wide(const QByteArray &utf8)
{
    return QString::fromUtf8(utf8).toStdWString();
}

QByteArray utf8(const std::wstring &path)
{
    return QString::fromStdWString(path).toUtf8();
}

} // namespace

// m_name is the final file's full path, once known; m_folderPath the full path whose pending
// file is written (the first final path); m_pendingName is set while the pending file exists.
// All of them UTF-8.
PendingFile::PendingFile(const RegisterPlace &place)
    : m_name(place.name())
{
}

PendingFile::PendingFile(QByteArray folderPath, QByteArray name)
    : m_folderPath(std::move(folderPath))
    , m_fixedPendingName(std::move(name))
{
}

void PendingFile::setPendingName(QByteArray)
{
    // The pending name is always the final name's, which open() clears of leftovers.
}

bool PendingFile::fail()
{
    return fail(errnoOfWindowsError(GetLastError()));
}

// For the folder and name constructor: the folder reached by the link rule, the final path
// where its links lead.
bool PendingFile::openFolder()
{
    if (!m_name.isEmpty())
        return true;
    const QString folder = QString::fromUtf8(m_folderPath);
    if (!refusedLinkOnTheWay(folder).isEmpty()) {
        m_linkRefused = true;
        return fail(EPERM);
    }
    const DWORD attributes = GetFileAttributesW(nativePath(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return fail();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return fail(ENOTDIR);
    const QString path = QString::fromUtf8(m_folderPath + '/' + m_fixedPendingName);
    m_name = followedPath(path).toUtf8();
    return true;
}

bool PendingFile::open(mode_t)
{
    if (!openFolder())
        return false;
    m_folderPath = m_name;
    const std::wstring target = wide(m_folderPath);
    finishInterruptedReplace(target);
    const HANDLE file = createPending(target);
    if (file == INVALID_HANDLE_VALUE)
        return fail();
    m_pendingName = utf8(pendingPath(target));
    m_file = ::_open_osfhandle(intptr_t(file), _O_WRONLY | _O_BINARY);
    if (m_file < 0) {
        CloseHandle(file);
        return fail(EMFILE);
    }
    return true;
}

bool PendingFile::write(QByteArrayView bytes)
{
    return (m_file >= 0 && writeWhole(handleOf(m_file), bytes)) || fail();
}

// The same read loop as every copy: Windows has no copy of an open file into another.
bool PendingFile::copyFrom(int from, qint64 offset, qint64 size)
{
    if (m_file < 0)
        return fail(EBADF);
    if (::_lseeki64(from, offset, SEEK_SET) != offset)
        return fail(errno);
    constexpr qint64 kPiece = qint64(1) << 20;
    QByteArray piece(qsizetype(qMin(size, kPiece)), Qt::Uninitialized);
    for (qint64 at = 0; at < size;) {
        const int got = ::_read(from, piece.data(), unsigned(qMin(size - at, kPiece)));
        if (got < 0)
            return fail(errno);
        if (got == 0)
            return fail(ENODATA);
        if (!writeWhole(handleOf(m_file), QByteArrayView(piece.constData(), got)))
            return fail();
        at += got;
    }
    return true;
}

bool PendingFile::setOwner(uid_t, gid_t)
{
    return m_file >= 0 || fail(EBADF);
}

bool PendingFile::setModeAndOwner(mode_t, uid_t, gid_t)
{
    return m_file >= 0 || fail(EBADF);
}

// ReplaceFileW gives the new file what the old one is.
bool PendingFile::keepFileOf(int)
{
    return m_file >= 0 || fail(EBADF);
}

bool PendingFile::keepFileAt(const RegisterPlace &)
{
    return m_file >= 0 || fail(EBADF);
}

// Flushes the pending file to the disk and closes it, once.
bool PendingFile::closeFile()
{
    if (m_file < 0)
        return !m_pendingName.isEmpty() || fail(EBADF);
    const bool flushed = platform::files::FlushFileBuffers(handleOf(m_file));
    const DWORD error = GetLastError();
    const bool closed = ::_close(m_file) == 0;
    m_file = -1;
    if (!flushed)
        return fail(errnoOfWindowsError(error));
    return closed || fail(EIO);
}

bool PendingFile::commitNew()
{
    if (m_pendingName.isEmpty() || !closeFile())
        return false;
    if (!platform::files::MoveFileExW(wide(m_pendingName).c_str(), wide(m_name).c_str(),
                                      MOVEFILE_WRITE_THROUGH))
        return fail(); // kept for another final name
    m_pendingName.clear();
    return true;
}

void PendingFile::setFinalName(QByteArray name)
{
    const QString folder = QFileInfo(QString::fromUtf8(m_name)).path();
    m_name = (folder + u'\\' + QString::fromUtf8(name)).toUtf8();
}

PendingFile::Replaced PendingFile::commitReplace()
{
    if (m_pendingName.isEmpty() || !closeFile())
        return Replaced::Failed;
    const std::wstring target = wide(m_folderPath);
    if (!putInPlace(target, nativeExists(target))) {
        fail();
        discard();
        return Replaced::Failed;
    }
    m_pendingName.clear();
    return Replaced::Done;
}

void PendingFile::discard()
{
    if (m_file >= 0) {
        ::_close(m_file);
        m_file = -1;
    }
    if (!m_pendingName.isEmpty()) {
        platform::files::DeleteFileW(wide(m_pendingName).c_str());
        m_pendingName.clear();
    }
}

} // namespace tickets
