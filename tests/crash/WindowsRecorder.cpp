// Recording Windows file calls: each call is made first, and what it did is then learnt by
// the file index of the handles and paths it was given.
#include "WindowsRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace crash {
namespace {

// The two 32-bit halves of the file index make one key, the same for every handle and name of a
// file. The volume is not part of it, so keys tell files apart within one volume.
std::optional<quint64> indexOf(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info))
        return std::nullopt;
    // Widened before the shift, since a 32-bit value cannot be shifted by 32. High 1 and low 5
    // give 0x100000005.
    return (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

std::optional<quint64> indexOfPath(const QString &path)
{
    // Access 0 asks for no data and all sharing is granted, so the probe does not get in the way
    // of other handles. Without FILE_FLAG_BACKUP_SEMANTICS a folder could not be opened. Calling
    // the system directly keeps the probe out of the history and off m_mutex, which callers
    // already hold.
    const HANDLE file = ::CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const auto index = indexOf(file);
    CloseHandle(file);
    return index;
}

QString textOf(LPCWSTR path)
{
    // folderOf splits at backslashes, so forward slashes have to be turned first.
    return QDir::toNativeSeparators(QString::fromWCharArray(path));
}

} // namespace

WindowsRecorder::WindowsRecorder(const QString &root, qint64 piece)
{
    const QString path = QDir::toNativeSeparators(QDir(root).absolutePath());
    // The image is taken before the calls are installed, so it is the state that the history
    // starts from. If root cannot be opened, m_nodes stays empty and later calls find no node to
    // record against.
    if (const auto index = indexOfPath(path)) {
        m_nodes.insert(*index, History::root());
        scan(path, History::root());
    }
    platform::setWritePiece(piece);
    platform::installFileCalls(this);
}

WindowsRecorder::~WindowsRecorder()
{
    // Uninstalled before the members go, so that calls made afterwards do not reach a destroyed
    // recorder.
    platform::installFileCalls(nullptr);
    platform::setWritePiece(0);
}

void WindowsRecorder::reported()
{
    QMutexLocker locker(&m_mutex);
    m_history.reported();
}

// Depth first, in name order. A folder is in m_nodes before its contents are read, and what cannot
// be opened is left out of the image.
void WindowsRecorder::scan(const QString &path, Node folder)
{
    const QFileInfoList entries = QDir(path).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &info : entries) {
        const QString below = QDir::toNativeSeparators(info.filePath());
        const auto index = indexOfPath(below);
        if (!index)
            continue;
        const QByteArray name = info.fileName().toUtf8();
        if (info.isDir()) {
            const Node node = m_history.addFolder(folder, name);
            m_nodes.insert(*index, node);
            scan(below, node);
        } else if (const auto known = m_nodes.constFind(*index); known != m_nodes.constEnd()) {
            // A further hard link to a file already met: with a.dat and b.dat on one file, a.dat
            // adds the node and b.dat just a second name for it.
            m_history.addName(folder, name, *known);
        } else {
            QFile file(below);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            m_nodes.insert(*index, m_history.addFile(folder, name, file.readAll(), {}));
        }
    }
}

// Found by index, not by name, so a handle still leads to its node after a rename. Empty for a
// file outside the image, which callers then leave unrecorded.
std::optional<History::Node> WindowsRecorder::nodeOfHandle(HANDLE file) const
{
    const auto index = indexOf(file);
    if (!index)
        return std::nullopt;
    const auto found = m_nodes.constFind(*index);
    return found == m_nodes.constEnd() ? std::nullopt : std::optional<Node>(*found);
}

// The path must exist at the moment of asking, so a name already moved or deleted finds nothing.
std::optional<History::Node> WindowsRecorder::nodeOfPath(const QString &path) const
{
    const auto index = indexOfPath(path);
    if (!index)
        return std::nullopt;
    const auto found = m_nodes.constFind(*index);
    return found == m_nodes.constEnd() ? std::nullopt : std::optional<Node>(*found);
}

// Just the parent has to exist, so this also works for a name that the call has already removed.
// "C:\a\b.dat" gives the node of "C:\a" and "b.dat"; a bare "b.dat" is looked up in the current
// folder. last is set even when no folder is found.
std::optional<History::Node> WindowsRecorder::folderOf(LPCWSTR path, QByteArray *last) const
{
    const QString text = textOf(path);
    const qsizetype slash = text.lastIndexOf(u'\\');
    *last = text.mid(slash + 1).toUtf8();
    // A drive's root keeps its backslash ("C:\\"), other folders go without one.
    const QString parent = slash < 0              ? QStringLiteral(".")
        : slash > 0 && text.at(slash - 1) == u':' ? text.left(slash + 1)
                                                  : text.left(slash);
    const auto folder = nodeOfPath(parent);
    if (!folder || !m_history.isFolder(*folder))
        return std::nullopt;
    return folder;
}

HANDLE WindowsRecorder::createFile(LPCWSTR path, DWORD access, DWORD share,
                                   LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                   HANDLE model)
{
    QMutexLocker locker(&m_mutex);
    // Asked before the call, because afterwards the file exists either way. The lock spans the
    // call and its recording, so the history keeps the order in which the calls ran.
    const bool existed = GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
    const HANDLE file
        = FileCalls::createFile(path, access, share, security, disposition, flags, model);
    // Kept over the lookups below, which may change it. It matters on success too: CREATE_ALWAYS
    // and OPEN_ALWAYS report ERROR_ALREADY_EXISTS this way.
    const DWORD error = GetLastError();
    if (file != INVALID_HANDLE_VALUE && GetFileType(file) == FILE_TYPE_DISK) {
        const bool creates = disposition == CREATE_ALWAYS || disposition == CREATE_NEW
            || disposition == OPEN_ALWAYS;
        QByteArray last;
        if (creates && !existed) {
            if (const auto in = folderOf(path, &last); in && indexOf(file)) {
                const Node node = m_history.createFile({});
                // Replaces any entry that a deleted file left under the same index.
                m_nodes.insert(*indexOf(file), node);
                m_history.link(*in, last, node);
            }
        } else if (existed && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING)) {
            // The existing file was emptied but keeps its node and names. OPEN_ALWAYS on an
            // existing file changes nothing and is not recorded.
            if (const auto node = nodeOfHandle(file))
                m_history.truncate(*node, 0);
        }
    }
    SetLastError(error);
    return file;
}

BOOL WindowsRecorder::writeFile(HANDLE file, const void *data, DWORD size, DWORD *written)
{
    QMutexLocker locker(&m_mutex);
    const BOOL done = FileCalls::writeFile(file, data, size, written);
    const DWORD error = GetLastError();
    LARGE_INTEGER zero = {}, end = {};
    // A move by zero reads the file pointer, which now stands after the written bytes. At 4096
    // after writing 1024, the write began at 3072. A short write is recorded with the bytes that
    // were taken, not with size.
    if (done && *written > 0 && SetFilePointerEx(file, zero, &end, FILE_CURRENT)) {
        if (const auto node = nodeOfHandle(file); node && !m_history.isFolder(*node))
            m_history.write(*node, end.QuadPart - *written,
                            QByteArray(static_cast<const char *>(data), int(*written)));
    }
    SetLastError(error);
    return done;
}

BOOL WindowsRecorder::flushFileBuffers(HANDLE file)
{
    QMutexLocker locker(&m_mutex);
    const BOOL done = FileCalls::flushFileBuffers(file);
    const DWORD error = GetLastError();
    if (done) {
        // A failed flush promises nothing, so it leaves no sync in the history.
        if (const auto node = nodeOfHandle(file))
            m_history.sync(*node);
    }
    SetLastError(error);
    return done;
}

BOOL WindowsRecorder::setEndOfFile(HANDLE file)
{
    QMutexLocker locker(&m_mutex);
    const BOOL done = FileCalls::setEndOfFile(file);
    const DWORD error = GetLastError();
    LARGE_INTEGER zero = {}, end = {};
    // The file now ends at its pointer, so that position is the new length, whether the file
    // shrank or grew.
    if (done && SetFilePointerEx(file, zero, &end, FILE_CURRENT)) {
        if (const auto node = nodeOfHandle(file))
            m_history.truncate(*node, end.QuadPart);
    }
    SetLastError(error);
    return done;
}

// Runs after the move with m_mutex held. Nothing is recorded unless both folders are known.
void WindowsRecorder::renamed(LPCWSTR from, LPCWSTR to)
{
    QByteArray fromName, toName;
    const auto fromIn = folderOf(from, &fromName);
    const auto toIn = folderOf(to, &toName);
    if (fromIn && toIn)
        m_history.rename(*fromIn, fromName, *toIn, toName);
}

BOOL WindowsRecorder::moveFileEx(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    QMutexLocker locker(&m_mutex);
    const BOOL done = FileCalls::moveFileEx(from, to, flags);
    const DWORD error = GetLastError();
    if (done) {
        renamed(from, to);
        // Written through: the move is on the disk when the call returns, with every change
        // of its folders made before it.
        if (flags & MOVEFILE_WRITE_THROUGH) {
            QByteArray name;
            const auto toIn = folderOf(to, &name);
            const auto fromIn = folderOf(from, &name);
            if (toIn)
                m_history.sync(*toIn);
            // A move within one folder gets one sync, a move between two folders one for each, the
            // destination first.
            if (fromIn && fromIn != toIn)
                m_history.sync(*fromIn);
        }
    }
    SetLastError(error);
    return done;
}

BOOL WindowsRecorder::replaceFile(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup,
                                  DWORD flags)
{
    QMutexLocker locker(&m_mutex);
    const BOOL done = FileCalls::replaceFile(replaced, replacement, backup, flags);
    const DWORD error = GetLastError();
    if (done) {
        // The old file to the backup name, the new one to the old one's: no sync.
        if (backup) {
            // The old file must leave the name before the replacement takes it in the second
            // rename.
            renamed(replaced, backup);
        } else {
            QByteArray name;
            if (const auto in = folderOf(replaced, &name))
                m_history.unlink(*in, name);
        }
        renamed(replacement, replaced);
    }
    SetLastError(error);
    return done;
}

BOOL WindowsRecorder::deleteFile(LPCWSTR path)
{
    QMutexLocker locker(&m_mutex);
    const BOOL done = FileCalls::deleteFile(path);
    const DWORD error = GetLastError();
    QByteArray name;
    if (done) {
        // Just the name goes. The node stays in m_nodes, as another name or an open handle may
        // still lead to the file.
        if (const auto in = folderOf(path, &name))
            m_history.unlink(*in, name);
    }
    SetLastError(error);
    return done;
}

BOOL WindowsRecorder::createDirectory(LPCWSTR path, LPSECURITY_ATTRIBUTES security)
{
    QMutexLocker locker(&m_mutex);
    const BOOL done = FileCalls::createDirectory(path, security);
    const DWORD error = GetLastError();
    QByteArray name;
    if (done) {
        // The index exists once the folder does. Without its entry in m_nodes, folderOf would not
        // find the folder, and files made in it would go unrecorded.
        const auto index = indexOfPath(textOf(path));
        if (const auto in = folderOf(path, &name); in && index)
            m_nodes.insert(*index, m_history.createFolder(*in, name, {}));
    }
    SetLastError(error);
    return done;
}

} // namespace crash
