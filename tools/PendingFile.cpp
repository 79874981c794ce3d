// Unnamed (O_TMPFILE) or hidden temporary files linked or renamed into place after a sync.
#include "tools/PendingFile.h"

#include "register/FileDescriptor.h"
#include "register/RegisterPlace.h"
#include "tools/FileName.h"
#include "tools/ToolText.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tools {
namespace {

constexpr qsizetype kWriteChunk = qsizetype(1) << 20;

QByteArray hiddenNameFor(const QByteArray &name)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray suffix(6, Qt::Uninitialized);
    for (char &c : suffix)
        c = kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))];
    return '.' + name + ".tolvik-" + suffix;
}

} // namespace

PendingFile::PendingFile(QString finalPath)
    : m_finalPath(std::move(finalPath))
{
    const QFileInfo info(m_finalPath);
    m_folder = fileNameBytes(info.path());
    m_name = fileNameBytes(info.fileName());
}

PendingFile::PendingFile(int folder, QByteArray name, QString finalPath)
    : m_finalPath(std::move(finalPath))
    , m_name(std::move(name))
    , m_folderFd(::fcntl(folder, F_DUPFD_CLOEXEC, 0))
{
    if (m_folderFd < 0)
        m_error = errno;
}

PendingFile::~PendingFile()
{
    discard();
}

bool PendingFile::fail()
{
    m_error = errno;
    return false;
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
    if (m_folderFd >= 0)
        return true;
    if (m_error)
        return false; // the folder given could not be duplicated
    const tickets::RegisterPlace place = tickets::RegisterPlace::findPath(m_folder + '/');
    switch (place.found()) {
    case tickets::RegisterPlace::Found::LinkRefused:
        m_linkRefused = true;
        return fail(EPERM);
    case tickets::RegisterPlace::Found::Unreachable:
        return fail(place.error());
    case tickets::RegisterPlace::Found::NotARegister:
        if (S_ISDIR(place.status().st_mode))
            break;
        [[fallthrough]];
    default:
        return fail(ENOTDIR);
    }
    m_folderFd = ::fcntl(place.folder(), F_DUPFD_CLOEXEC, 0);
    return m_folderFd >= 0 || fail();
}

bool PendingFile::open(mode_t mode)
{
    if (!openFolder())
        return false;
#ifdef O_TMPFILE
    // The unnamed file needs /proc to be linked in by an ordinary user.
    if (::access("/proc/self/fd", X_OK) == 0) {
        m_fd = ::openat(m_folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (m_fd >= 0)
            return true;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
            return fail();
    }
#endif
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = hiddenNameFor(m_name);
        m_fd = ::openat(m_folderFd, name.constData(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (m_fd >= 0) {
            m_temporaryName = name;
            return true;
        }
        if (errno != EEXIST)
            return fail();
    }
    return fail();
}

bool PendingFile::write(QByteArrayView bytes)
{
    // In pieces, so that a kill or a full disk stops it between them.
    for (qsizetype at = 0; at < bytes.size(); at += kWriteChunk) {
        if (!tickets::writeAll(m_fd, bytes.sliced(at, qMin(kWriteChunk, bytes.size() - at))))
            return fail();
    }
    return true;
}

bool PendingFile::setModeAndOwner(mode_t mode, uid_t owner, gid_t group)
{
    if ((owner != uid_t(-1) || group != gid_t(-1)) && ::fchown(m_fd, owner, group) != 0)
        return fail();
    // After the owner: a change of owner clears the set-id bits.
    if (::fchmod(m_fd, mode & 07777) != 0)
        return fail();
    return true;
}

bool PendingFile::syncData()
{
    return ::fsync(m_fd) == 0 || fail();
}

// Links the unnamed file under name in the folder; fails if name exists.
bool PendingFile::giveName(const QByteArray &name)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
    if (::linkat(AT_FDCWD, self.constData(), m_folderFd, name.constData(), AT_SYMLINK_FOLLOW) != 0)
        return fail();
    return true;
}

// Gives the file the final name, which must be free; the hidden name goes in the same step
// where the system can do that, so that a failure leaves no second name behind.
bool PendingFile::nameNewFile()
{
    if (m_temporaryName.isEmpty())
        return giveName(m_name);
#ifdef RENAME_NOREPLACE
    if (::renameat2(m_folderFd, m_temporaryName.constData(), m_folderFd, m_name.constData(),
                    RENAME_NOREPLACE)
        == 0) {
        m_temporaryName.clear();
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS)
        return fail();
#endif
    if (::linkat(m_folderFd, m_temporaryName.constData(), m_folderFd, m_name.constData(), 0) != 0)
        return fail();
    if (::unlinkat(m_folderFd, m_temporaryName.constData(), 0) != 0) {
        // Two names for one file is not what was asked: take the new one back.
        const int error = errno;
        ::unlinkat(m_folderFd, m_name.constData(), 0);
        return fail(error);
    }
    m_temporaryName.clear();
    return true;
}

bool PendingFile::commitNew()
{
    if (m_fd < 0 || !syncData() || !nameNewFile())
        return false;
    if (!syncFolder()) {
        // Reported as not written, so it is not left there either.
        ::unlinkat(m_folderFd, m_name.constData(), 0);
        discard();
        return false;
    }
    discard();
    return true;
}

void PendingFile::setFinalName(const QString &finalPath)
{
    m_finalPath = finalPath;
    m_name = fileNameBytes(QFileInfo(finalPath).fileName());
}

bool PendingFile::commitReplace()
{
    if (m_fd < 0 || !syncData())
        return false;
    // rename(2) needs a name to move; an unnamed file gets its hidden one first.
    if (m_temporaryName.isEmpty()) {
        QByteArray name;
        for (int attempt = 0; attempt < 100 && m_temporaryName.isEmpty(); ++attempt) {
            name = hiddenNameFor(m_name);
            if (giveName(name))
                m_temporaryName = name;
            else if (m_error != EEXIST)
                return false;
        }
        if (m_temporaryName.isEmpty())
            return false;
    }
    if (::renameat(m_folderFd, m_temporaryName.constData(), m_folderFd, m_name.constData()) != 0)
        return fail();
    m_temporaryName.clear();
    const bool synced = syncFolder();
    discard();
    return synced;
}

// The new name is in the folder only once the folder is on the disk too.
bool PendingFile::syncFolder()
{
    return ::fsync(m_folderFd) == 0 || fail();
}

void PendingFile::discard()
{
    if (!m_temporaryName.isEmpty() && m_folderFd >= 0) {
        ::unlinkat(m_folderFd, m_temporaryName.constData(), 0);
        m_temporaryName.clear();
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_folderFd >= 0) {
        ::close(m_folderFd);
        m_folderFd = -1;
    }
}

} // namespace tools
