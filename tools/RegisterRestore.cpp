// Restore: read and check the copy, take the register's lock, prepare the new register, store
// the old one, then rename the new one into place.
#include "tools/RegisterRestore.h"

#include "register/RegisterLock.h"
#include "tools/BackupFolder.h"
#include "tools/PendingFile.h"
#include "tools/RegisterCheck.h"
#include "tools/RegisterInput.h"
#include "tools/ToolText.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace tools {
namespace {

using Status = RestoreOutcome::Status;

RestoreOutcome ended(Status status, QString error, QStringList lines = {})
{
    RestoreOutcome outcome;
    outcome.status = status;
    outcome.error = std::move(error);
    outcome.lines = std::move(lines);
    return outcome;
}

// The file a save of the program replaces: the register itself, or where its link points.
QString registerTarget(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString target = info.canonicalFilePath();
    return target.isEmpty() ? info.symLinkTarget() : target;
}

} // namespace

RestoreOutcome restoreRegister(const QString &backupPath, const QString &registerPath,
                               const QDateTime &now)
{
    const FileBytes backup = readWholeFile(backupPath);
    if (!backup.read())
        return ended(Status::Unreadable, backup.message);
    const CheckReport report = checkRegister(backup.bytes);
    if (report.damaged()) {
        QStringList lines;
        for (const Finding &finding : report.findings) {
            if (finding.damage())
                lines << finding.text;
        }
        return ended(
            Status::Refused,
            QStringLiteral("Копия %1 повреждена, база не восстановлена").arg(quoted(backupPath)),
            lines);
    }

    // The program's lock, by whatever name it reached the register; held to the end, so
    // that no program starts on the register while it is being replaced.
    const tickets::RegisterLock lock(QFile::encodeName(registerPath));
    if (lock.state() == tickets::RegisterLock::State::HeldElsewhere)
        return ended(Status::Refused,
                     QStringLiteral("База %1 открыта в программе Tolvik; закройте программу и "
                                    "повторите")
                         .arg(quoted(registerPath)));
    if (!lock.held())
        return ended(Status::Unreadable,
                     fileMessage(QStringLiteral("Не удалось заблокировать базу"), registerPath,
                                 lock.error()));

    const QString target = registerTarget(registerPath);
    const FileBytes current = readWholeFile(target);
    if (!current.read() && current.status != FileBytes::Status::Missing)
        return ended(Status::Unreadable, current.message);
    if (current.read() && current.bytes == backup.bytes)
        return ended(Status::AlreadyEqual, QString(),
                     {QStringLiteral("База %1 уже совпадает с копией %2, ничего не изменено")
                          .arg(quoted(registerPath), quoted(backupPath))});

    PendingFile restored(target);
    bool prepared = restored.open() && restored.write(backup.bytes);
    if (prepared && current.read())
        prepared = restored.setModeAndOwner(current.mode, current.owner, current.group);
    if (!prepared)
        return ended(
            Status::Failed,
            fileMessage(QStringLiteral("Не удалось подготовить базу"), target, restored.error()));

    QStringList lines;
    if (current.read()) {
        const BackupFolder copies(QFileInfo(backupPath).path());
        const BackupFolder::Stored stored = copies.store(current.bytes, current.mode, now);
        if (stored.status == BackupFolder::Stored::Status::Failed)
            return ended(Status::Failed, stored.error);
        lines << (stored.status == BackupFolder::Stored::Status::Written
                      ? QStringLiteral("Текущая база сохранена в копии %1")
                      : QStringLiteral("Текущая база уже есть в копии %1"))
                     .arg(quoted(stored.path));
    }
    if (!restored.commitReplace())
        return ended(
            Status::Failed,
            fileMessage(QStringLiteral("Не удалось заменить базу"), target, restored.error()),
            lines);
    lines << QStringLiteral("База %1 восстановлена из копии %2")
                 .arg(quoted(registerPath), quoted(backupPath));
    return ended(Status::Restored, QString(), lines);
}

} // namespace tools
