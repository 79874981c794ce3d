// Copies written through a pending file, compared with the newest before writing, and marked
// with the register they were made from.
#include "tools/BackupFolder.h"

#include "register/FileDescriptor.h"
#include "register/PendingFile.h"
#include "register/RegisterLock.h"
#include "tools/FileName.h"
#include "tools/ToolText.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tools {
namespace {

// How many seconds after its own a copy's name may be moved to find a free one.
constexpr int kMostLaterNames = 60;

// Whether the file holds exactly bytes. Read piece by piece and left at the first
// difference, so that a changed register costs little more than a look at its size.
bool holdsBytes(const QString &path, const QByteArray &bytes)
{
    FileBytes file;
    const tickets::FileDescriptor fd(openToRead(path, file));
    if (!fd.isValid() || file.size != bytes.size())
        return false;
    constexpr qsizetype kPiece = qsizetype(1) << 20;
    QByteArray piece(kPiece, Qt::Uninitialized);
    bool same = true;
    for (qsizetype at = 0; same && at < bytes.size();) {
        const auto got = readSome(fd.get(), piece.data(), qMin(kPiece, bytes.size() - at));
        same = got > 0 && std::memcmp(piece.constData(), bytes.constData() + at, size_t(got)) == 0;
        at += got;
    }
    // Nothing may follow: the file may have grown since its size was taken.
    char more;
    return same && readSome(fd.get(), &more, 1) == 0;
}

FileBytes unsettled(const QString &path)
{
    FileBytes result;
    result.message = QStringLiteral("База %1 всё время записывается, копия не сделана; "
                                    "повторите позже")
                         .arg(quoted(path));
    return result;
}

// For a file system without locks: a save in place that ran during one read leaves it
// different from the next.
FileBytes readUntilTwoAgree(int file, const QString &path)
{
    constexpr int kMostReads = 10;
    FileBytes last = readOpenFile(file, path);
    for (int reads = 1; last.read() && reads < kMostReads; ++reads) {
        if (::lseek(file, 0, SEEK_SET) != 0) {
            last.status = FileBytes::Status::Unreadable;
            last.message = fileMessage(QStringLiteral("Не удалось прочитать"), path, errno);
            return last;
        }
        FileBytes again = readOpenFile(file, path);
        if (!again.read() || again.bytes == last.bytes)
            return again;
        last = std::move(again);
    }
    return last.read() ? unsettled(path) : last;
}

// The part of a copy's name that holds its date: YYYY-MM-DD-HHMMSS, which sorts as the
// dates do.
QStringView stampOf(QStringView name)
{
    return name.mid(5, 17);
}

QString realPath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // No file yet: the folder's real path and the name.
    const QString folder = QDir(info.absolutePath()).canonicalPath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath())
                            : folder + u'/' + info.fileName();
}

} // namespace

FileBytes readRegisterToCopy(const QString &path)
{
    FileBytes result;
    const tickets::FileDescriptor file(openToRead(path, result));
    if (!file.isValid())
        return result;
    constexpr int kWaitForSaveMilliseconds = 10000;
    switch (tickets::lockRegisterContents(file.get(), false, kWaitForSaveMilliseconds)) {
    case tickets::ContentsLock::Taken:
        return readOpenFile(file.get(), path); // the lock goes with the descriptor
    case tickets::ContentsLock::Busy:
        return unsettled(path);
    case tickets::ContentsLock::Unsupported:
    case tickets::ContentsLock::Failed:
        break;
    }
    return readUntilTwoAgree(file.get(), path);
}

BackupFolder::BackupFolder(QString folder, const QString &registerPath)
    : m_folder(std::move(folder))
    , m_mark(registerMark(registerPath))
{
}

QString BackupFolder::registerMark(const QString &registerPath)
{
    QByteArray machine = QSysInfo::machineUniqueId();
    if (machine.isEmpty())
        machine = QSysInfo::machineHostName().toUtf8();
    QCryptographicHash digest(QCryptographicHash::Sha256);
    digest.addData(machine);
    digest.addData(QByteArrayView("\0", 1));
    digest.addData(fileNameBytes(realPath(registerPath)));
    return QString::fromLatin1(digest.result().left(4).toHex());
}

QString BackupFolder::copyName(const QDateTime &when, const QString &mark)
{
    return QStringLiteral("base-%1-%2.dat")
        .arg(when.toString(QStringLiteral("yyyy-MM-dd-HHmmss")), mark);
}

bool BackupFolder::isCopyName(const QString &name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^base-\\d{4}-\\d{2}-\\d{2}-\\d{6}(-[0-9a-f]{8})?\\.dat$"));
    return pattern.match(name).hasMatch();
}

QString BackupFolder::pathOf(const QString &name) const
{
    // As the system writes paths: "backups\base-....dat" on Windows.
    return QDir::toNativeSeparators(QDir(m_folder).filePath(name));
}

QStringList BackupFolder::copies() const
{
    const QString ending = u'-' + m_mark + QStringLiteral(".dat");
    QStringList names;
    const QStringList all = QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : all) {
        // Only regular files are copies: a link named like one is someone else's.
        if (isCopyName(name) && name.endsWith(ending) && isPlainFile(pathOf(name)))
            names << name;
    }
    // One register's names differ in their dates alone.
    std::sort(names.begin(), names.end(), std::greater<>());
    return names;
}

QStringList BackupFolder::ranked(QStringList names, QStringView stamp)
{
    std::stable_partition(names.begin(), names.end(),
                          [stamp](const QString &name) { return stampOf(name) <= stamp; });
    return names;
}

BackupFolder::Stored BackupFolder::store(const QByteArray &bytes, mode_t mode,
                                         const QDateTime &now) const
{
    Stored result;
    removeKilledCopies();
    const QString name = copyName(now, m_mark);
    const QStringList existing = ranked(copies(), stampOf(name));
    if (!existing.isEmpty() && holdsBytes(pathOf(existing.first()), bytes)) {
        result.status = Stored::Status::Unchanged;
        result.path = pathOf(existing.first());
        return result;
    }
    result.path = pathOf(name);
    // A copy is the user's own record of the register's contents, not the register to its
    // users: it gets the register's read and write bits only, and none of its owner, set-id
    // bits or extended attributes.
    const QFileInfo place(result.path);
    tickets::PendingFile copy(fileNameBytes(place.path()), fileNameBytes(place.fileName()));
    bool written = copy.open(0600) && copy.write(bytes) && copy.setModeAndOwner(mode & 0666)
        && copy.commitNew();
    // A copy made in the same second (a backup and a restore, two backups) already has the
    // name: this one takes the next free second, so that names still sort as times do.
    for (int later = 1; !written && copy.error() == EEXIST && later <= kMostLaterNames; ++later) {
        result.path = pathOf(copyName(now.addSecs(later), m_mark));
        copy.setFinalName(fileNameBytes(QFileInfo(result.path).fileName()));
        written = copy.commitNew();
    }
    if (!written) {
        result.error = writeFailure(QStringLiteral("Не удалось записать копию"), result.path,
                                    copy.error(), copy.linkRefused());
        return result;
    }
    result.status = Stored::Status::Written;
    return result;
}

QStringList BackupFolder::keepNewest(int keep, const QString &current, QString *error) const
{
    const QString currentName = QFileInfo(current).fileName();
    QStringList others = copies();
    others.removeAll(currentName);
    QStringList order = ranked(others, stampOf(currentName));
    order.prepend(currentName);
    QStringList removed;
    for (qsizetype i = qMax(keep, 1); i < order.size(); ++i) {
        const QString path = pathOf(order[i]);
        if (const int failed = removeFile(path); failed == 0)
            removed << path;
        else if (error)
            *error = fileMessage(QStringLiteral("Не удалось удалить старую копию"), path, failed);
    }
    return removed;
}

} // namespace tools
