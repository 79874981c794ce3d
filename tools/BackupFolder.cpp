// Copies written through a pending file, compared with the newest before writing, named in
// the order they were made and marked with the register they were made from.
#include "tools/BackupFolder.h"

#include "register/FileDescriptor.h"
#include "register/PendingFile.h"
#include "register/RegisterLock.h"
#include "register/RegisterPlace.h"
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
#include <sys/stat.h>
#include <unistd.h>

namespace tools {
namespace {

// How many seconds after its own a copy's name may be moved to find a free one, where
// another backup took the name meanwhile.
constexpr int kMostLaterNames = 60;
// Pieces in which the register is copied in the kernel, each a millisecond or so: each goes
// to the disk while the next is copied.
constexpr qint64 kCopyPiece = qint64(4) << 20;
// Pieces in which a copy is compared with the register: small enough to stay in the cache.
constexpr qsizetype kComparePiece = qsizetype(256) << 10;
const QString kStampForm = QStringLiteral("yyyy-MM-dd-HHmmss");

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

// Whether both files hold the same bytes from their starts to their ends; read piece by piece
// and left at the first difference.
bool sameContents(int first, int second)
{
    if (::lseek(first, 0, SEEK_SET) != 0 || ::lseek(second, 0, SEEK_SET) != 0)
        return false;
    QByteArray one(kComparePiece, Qt::Uninitialized);
    QByteArray two(kComparePiece, Qt::Uninitialized);
    for (;;) {
        const auto got = readSome(first, one.data(), kComparePiece);
        if (got < 0)
            return false;
        // The other may be read in more than one go; it must hold just as many bytes.
        qsizetype other = 0;
        while (other < got) {
            const auto more = readSome(second, two.data() + other, got - other);
            if (more <= 0)
                return false;
            other += more;
        }
        if (got == 0) {
            char extra;
            return readSome(second, &extra, 1) == 0;
        }
        if (std::memcmp(one.constData(), two.constData(), size_t(got)) != 0)
            return false;
    }
}

// Whether the file holds exactly bytes, nothing following: the file may have grown since its
// size was taken.
bool holdsBytes(int file, const QByteArray &bytes)
{
    QByteArray piece(kComparePiece, Qt::Uninitialized);
    for (qsizetype at = 0; at < bytes.size();) {
        const auto got = readSome(file, piece.data(), qMin(kComparePiece, bytes.size() - at));
        if (got <= 0 || std::memcmp(piece.constData(), bytes.constData() + at, size_t(got)) != 0)
            return false;
        at += got;
    }
    char more;
    return readSome(file, &more, 1) == 0;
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

RegisterToCopy openRegisterToCopy(const QString &path)
{
    RegisterToCopy result;
    tickets::FileDescriptor file(openToRead(path, result.file));
    if (!file.isValid())
        return result;
    constexpr int kWaitForSaveMilliseconds = 10000;
    switch (tickets::lockRegisterContents(file.get(), false, kWaitForSaveMilliseconds)) {
    case tickets::ContentsLock::Taken:
        // A save in place may have changed the file while the lock was waited for: it is
        // what it is now, under the lock, that is copied.
        if (!checkReadable(file.get(), path, tickets::kLargestRegister, result.file))
            return result;
        // The lock goes with the descriptor: the copy is made under it.
        result.locked = std::move(file);
        result.file.status = FileBytes::Status::Read;
        result.path = path;
        return result;
    case tickets::ContentsLock::Busy:
        result.file = unsettled(path);
        return result;
    case tickets::ContentsLock::Unsupported:
    case tickets::ContentsLock::Failed:
        break;
    }
    result.file = readUntilTwoAgree(file.get(), path);
    return result;
}

// What a copy is made from: bytes read whole, or the register open under its contents lock.
struct BackupFolder::Source
{
    const QByteArray *bytes = nullptr;
    int file = -1;
    QString path; // of the register, for messages
    off_t size = 0;
    time_t changed = 0; // the register's modification time when it was opened
    mode_t mode = 0600;
    uid_t owner = uid_t(-1);
    gid_t group = gid_t(-1);
};

BackupFolder::BackupFolder(QString folder, const QString &registerPath)
    : m_folder(std::move(folder))
    , m_mark(registerMark(registerPath))
{
    openFolder();
}

BackupFolder::~BackupFolder() = default;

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
    return QStringLiteral("base-%1-%2.dat").arg(when.toString(kStampForm), mark);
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
    // Only regular files are copies: a link named like one is someone else's.
    for (const QString &name : plainFileNames()) {
        if (isCopyName(name) && name.endsWith(ending))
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

tickets::FileDescriptor BackupFolder::openIfSameSize(const QString &name,
                                                     const Source &source) const
{
    tickets::FileDescriptor copy(openCopy(name));
    struct stat status;
    if (!copy.isValid() || ::fstat(copy.get(), &status) != 0 || status.st_size != source.size)
        return {};
    return copy;
}

bool BackupFolder::holdsSource(int copy, const Source &source)
{
    return source.bytes ? holdsBytes(copy, *source.bytes) : sameContents(source.file, copy);
}

// The name one second after name's.
QString BackupFolder::nextName(const QString &name) const
{
    const QDateTime time = QDateTime::fromString(stampOf(name).toString(), kStampForm);
    return time.isValid() ? copyName(time.addSecs(1), m_mark) : QString();
}

// existing: the register's copies, newest first. The newest among those named at most a day
// after now, and after it those this rule named in the seconds that followed it: several
// backups in one second each take the next.
QString BackupFolder::newestInTime(const QStringList &existing, const QDateTime &now) const
{
    const QString dayAhead = copyName(now.addDays(1), m_mark);
    const auto newest = std::find_if(existing.cbegin(), existing.cend(), [&](const QString &name) {
        return stampOf(name) <= stampOf(dayAhead);
    });
    if (newest == existing.cend())
        return QString();
    // Those that followed sort before it, one second apart.
    QString last = *newest;
    for (auto later = newest; later != existing.cbegin();) {
        --later;
        if (*later != nextName(last))
            break;
        last = *later;
    }
    return last;
}

BackupFolder::Stored BackupFolder::store(const RegisterToCopy &register_,
                                         const QDateTime &now) const
{
    if (!register_.locked.isValid())
        return store(register_.file, now);
    Source source;
    source.file = register_.locked.get();
    source.path = register_.path;
    source.size = register_.file.size;
    source.mode = register_.file.mode;
    source.owner = register_.file.owner;
    source.group = register_.file.group;
    struct stat status;
    if (::fstat(source.file, &status) == 0)
        source.changed = status.st_mtime;
    return storeCopy(source, now);
}

BackupFolder::Stored BackupFolder::store(const FileBytes &register_, const QDateTime &now) const
{
    Source source;
    source.bytes = &register_.bytes;
    source.size = off_t(register_.bytes.size());
    source.mode = register_.mode;
    source.owner = register_.owner;
    source.group = register_.group;
    return storeCopy(source, now);
}

BackupFolder::Stored BackupFolder::store(const QByteArray &bytes, mode_t mode,
                                         const QDateTime &now) const
{
    Source source;
    source.bytes = &bytes;
    source.size = off_t(bytes.size());
    source.mode = mode;
    return storeCopy(source, now);
}

BackupFolder::Stored BackupFolder::storeCopy(const Source &source, const QDateTime &now) const
{
    Stored result;
    if (m_folderError != 0) {
        result.path = pathOf(copyName(now, m_mark));
        result.error = writeFailure(QStringLiteral("Не удалось записать копию"), result.path,
                                    m_folderError, m_linkRefused);
        return result;
    }
    removeKilledCopies();
    const QStringList existing = copies();
    const QString newest = newestInTime(existing, now);
    // Without any copy in time, the newest of those dated far ahead still counts as the
    // register's last copy.
    const QString last = !newest.isEmpty() ? newest
        : existing.isEmpty()               ? QString()
                                           : existing.first();
    // The register is compared with the last copy before anything is copied: a copy found the
    // same costs one read of each, and no copy is made for nothing. A copy of another length
    // is told apart at once.
    if (!last.isEmpty()) {
        const tickets::FileDescriptor lastCopy = openIfSameSize(last, source);
        if (lastCopy.isValid() && holdsSource(lastCopy.get(), source)) {
            result.status = Stored::Status::Unchanged;
            result.path = pathOf(last);
            return result;
        }
    }

    QString name = copyName(now, m_mark);
    if (!newest.isEmpty() && stampOf(nextName(newest)) > stampOf(name))
        name = nextName(newest);
    result.path = pathOf(name);
    // A copy is the user's own record of the register's contents, not the register to its
    // users: it gets the register's read and write bits only, and none of its set-id bits or
    // extended attributes; its owner only where root makes it in another's folder.
    const bool giveAway = givesCopiesAway();
    const std::unique_ptr<tickets::PendingFile> copy = newCopy(name);
    bool written = copy->open(0600);
    if (written && source.bytes) {
        written = copy->write(*source.bytes);
    } else if (written) {
        // Piece by piece: each starts on its way to the disk while the next is copied, so the
        // sync before the copy is named waits for the last pieces only.
        for (qint64 at = 0; written && at < source.size; at += kCopyPiece)
            written = copy->copyFrom(source.file, at, qMin<qint64>(kCopyPiece, source.size - at));
    }
    written = written
        && copy->setModeAndOwner(source.mode & 0666, giveAway ? source.owner : uid_t(-1),
                                 giveAway ? source.group : gid_t(-1));
    if (written && !source.bytes) {
        // Under the lock no save writes the register; whatever else did leaves a torn copy,
        // which is never kept.
        struct stat status;
        if (::fstat(source.file, &status) != 0 || status.st_size != source.size
            || status.st_mtime != source.changed) {
            result.error = unsettled(source.path).message;
            return result;
        }
    }
    written = written && copy->commitNew();
    // Another backup took the name meanwhile: this one takes the next free second, so that
    // names still sort as times do.
    for (int later = 1; !written && copy->error() == EEXIST && later <= kMostLaterNames; ++later) {
        name = nextName(name);
        result.path = pathOf(name);
        copy->setFinalName(fileNameBytes(name));
        written = copy->commitNew();
    }
    if (!written) {
        result.error = writeFailure(QStringLiteral("Не удалось записать копию"), result.path,
                                    copy->error(), copy->linkRefused());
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
    // store() names a copy after every copy up to a day ahead of its time: those named
    // after the current one are the ones more than a day ahead.
    QStringList order = ranked(others, stampOf(currentName));
    order.prepend(currentName);
    QStringList removed;
    for (qsizetype i = qMax(keep, 1); i < order.size(); ++i) {
        const QString path = pathOf(order[i]);
        if (const int failed = removeFile(order[i]); failed == 0)
            removed << path;
        else if (error)
            *error = fileMessage(QStringLiteral("Не удалось удалить старую копию"), path, failed);
    }
    return removed;
}

} // namespace tools
