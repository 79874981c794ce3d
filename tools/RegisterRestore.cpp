// Restore: read and judge the copy, take the folder lock, prepare the new register, store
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
#include <optional>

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

// What the program makes of the copy, as warnings; a refusal when it would lose part of it
// and that was not asked for.
std::optional<RestoreOutcome> judgeCopy(const QString &backupPath, const CheckReport &report,
                                        DamagedCopy damaged, QStringList *warnings)
{
    using Effect = Finding::Effect;
    const Effect worst = report.worst();
    if (worst == Effect::Loses && damaged == DamagedCopy::Refuse)
        return ended(Status::Refused,
                     QStringLiteral("Копия %1 повреждена: программа откроет её не целиком "
                                    "(пропустит записи или обрежет тексты); база не "
                                    "восстановлена. Восстановить её всё равно: restore --force")
                         .arg(quoted(backupPath)),
                     report.linesOf(Effect::Loses));
    *warnings = report.linesOf(Effect::Loses) + report.linesOf(Effect::NotOneSave);
    if (worst == Effect::Loses)
        *warnings << QStringLiteral("Внимание: копия %1 повреждена, программа откроет её не "
                                    "целиком (пропустит записи или обрежет тексты); "
                                    "восстанавливается по --force")
                         .arg(quoted(backupPath));
    else if (worst == Effect::NotOneSave)
        *warnings << QStringLiteral("Копия %1 не такая, какой её оставляет сохранение "
                                    "программы, но программа откроет её без потери квитанций")
                         .arg(quoted(backupPath));
    return std::nullopt;
}

} // namespace

RestoreOutcome restoreRegister(const QString &backupPath, const QString &registerPath,
                               const QDateTime &now, DamagedCopy damaged)
{
    const FileBytes backup = readWholeFile(backupPath);
    if (!backup.read())
        return ended(Status::Unreadable, backup.message);
    QStringList warnings;
    if (const auto refused = judgeCopy(backupPath, checkRegister(backup.bytes), damaged, &warnings))
        return *refused;

    // The program holds the lock of the folder it works in, the folder of the link when
    // the register is a link.
    const QString folder = QFileInfo(registerPath).path();
    tickets::RegisterLock lock(QFile::encodeName(folder));
    if (lock.state() == tickets::RegisterLock::State::HeldElsewhere)
        return ended(Status::Refused,
                     QStringLiteral("База %1 открыта в программе Tolvik; закройте программу и "
                                    "повторите")
                         .arg(quoted(registerPath)));
    if (!lock.held())
        return ended(Status::Unreadable,
                     fileMessage(QStringLiteral("Не удалось открыть папку"), folder, errno));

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
        const BackupFolder copies(QFileInfo(backupPath).path(), registerPath);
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
    RestoreOutcome outcome = ended(Status::Restored, QString(), lines);
    outcome.warnings = warnings;
    return outcome;
}

} // namespace tools
