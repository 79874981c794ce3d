// Copies written through PendingFile, compared with the newest before writing.
#include "BackupFolder.h"

#include "PendingFile.h"
#include "RegisterInput.h"
#include "ToolText.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace tools {

BackupFolder::BackupFolder(QString folder)
    : m_folder(std::move(folder))
{
}

QString BackupFolder::copyName(const QDateTime &when)
{
    return QStringLiteral("base-%1.dat").arg(when.toString(QStringLiteral("yyyy-MM-dd-HHmmss")));
}

bool BackupFolder::isCopyName(const QString &name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^base-\\d{4}-\\d{2}-\\d{2}-\\d{6}\\.dat$"));
    return pattern.match(name).hasMatch();
}

QString BackupFolder::pathOf(const QString &name) const
{
    return QDir(m_folder).filePath(name);
}

QStringList BackupFolder::copies() const
{
    QStringList names;
    const QStringList all = QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : all) {
        struct stat info;
        // Only regular files are copies: a link named like one is someone else's.
        if (isCopyName(name) && ::lstat(QFile::encodeName(pathOf(name)).constData(), &info) == 0
            && S_ISREG(info.st_mode))
            names << name;
    }
    // The names sort as their times do.
    std::sort(names.begin(), names.end(), std::greater<>());
    return names;
}

BackupFolder::Stored BackupFolder::store(const QByteArray &bytes, mode_t mode,
                                         const QDateTime &now) const
{
    Stored result;
    const QStringList existing = copies();
    if (!existing.isEmpty()) {
        const FileBytes newest = readWholeFile(pathOf(existing.first()));
        if (newest.read() && newest.bytes == bytes) {
            result.status = Stored::Status::Unchanged;
            result.path = pathOf(existing.first());
            return result;
        }
    }
    result.path = pathOf(copyName(now));
    PendingFile copy(result.path);
    if (!copy.open(0600) || !copy.write(bytes) || !copy.setModeAndOwner(mode & 0666)
        || !copy.commitNew()) {
        result.error
            = fileMessage(QStringLiteral("Не удалось записать копию"), result.path, copy.error());
        return result;
    }
    result.status = Stored::Status::Written;
    return result;
}

QStringList BackupFolder::keepNewest(int keep, QString *error) const
{
    QStringList removed;
    const QStringList existing = copies();
    for (qsizetype i = qMax(keep, 0); i < existing.size(); ++i) {
        const QString path = pathOf(existing[i]);
        if (::unlink(QFile::encodeName(path).constData()) == 0)
            removed << path;
        else if (error)
            *error = fileMessage(QStringLiteral("Не удалось удалить старую копию"), path, errno);
    }
    return removed;
}

} // namespace tools
