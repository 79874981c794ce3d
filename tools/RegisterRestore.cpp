// Restore: read and judge the copy, find the register by the link rule, take its lock,
// prepare the new register, store the old one, then rename the new one into place.
#include "tools/RegisterRestore.h"

#include "register/FileDescriptor.h"
#include "register/PendingFile.h"
#include "register/RegisterLock.h"
#include "register/RegisterPlace.h"
#include "tools/BackupFolder.h"
#include "tools/FileName.h"
#include "tools/PathRules.h"
#include "tools/RegisterCheck.h"
#include "tools/RegisterInput.h"
#include "tools/ToolText.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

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

// Where the register as it was is kept: among the copies of the daily backup, which keeps
// them in "backups" beside the register, or else beside the register itself; never in the
// folder of the copy being restored, which may be a read-only stick.
QString copiesFolderFor(const QString &registerPath)
{
    const QString folder = QFileInfo(registerPath).path();
    const QString timers = QDir(folder).filePath(QStringLiteral("backups"));
    return isFolder(timers) ? timers : folder;
}

// The register's bytes, read through the descriptor of the very file the place found.
FileBytes readPlacedRegister(const tickets::RegisterPlace &place, const QString &path)
{
    const tickets::FileDescriptor file = place.reopen(O_RDONLY | O_NONBLOCK);
    if (!file.isValid()) {
        FileBytes failed;
        failed.message = fileMessage(QStringLiteral("Не удалось открыть"), path, errno);
        return failed;
    }
    return readOpenFile(file.get(), path);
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

    // The program's lock, by whatever name it reached the register; held to the end, so
    // that no program starts on the register while it is being replaced.
    tickets::RegisterLock lock(fileNameBytes(registerPath));
    const RestoreOutcome inUse = ended(Status::Refused,
                                       QStringLiteral("База %1 открыта в программе Tolvik; "
                                                      "закройте программу и повторите")
                                           .arg(quoted(registerPath)));
    if (lock.state() == tickets::RegisterLock::State::HeldElsewhere)
        return inUse;

    // The file a save of the program replaces: the register itself, or where its links lead
    // when the rule lets them be followed.
    const tickets::RegisterPlace place
        = tickets::RegisterPlace::findPath(fileNameBytes(registerPath));
    FileBytes current;
    current.status = FileBytes::Status::Missing;
    switch (place.found()) {
    case tickets::RegisterPlace::Found::LinkRefused:
        return ended(Status::Refused,
                     QStringLiteral("База %1 не восстановлена: %2")
                         .arg(quoted(registerPath), linkRefusedReason()));
    case tickets::RegisterPlace::Found::Unreachable:
        return ended(
            Status::Unreadable,
            fileMessage(QStringLiteral("Не удалось открыть"), registerPath, place.error()));
    case tickets::RegisterPlace::Found::NotARegister:
        return ended(
            Status::Refused,
            QStringLiteral("%1 не обычный файл, база не восстановлена").arg(quoted(registerPath)));
    case tickets::RegisterPlace::Found::File:
    case tickets::RegisterPlace::Found::Missing:
        break;
    }
    // Where the register can be, a lock can be had but for the rare folder that may be
    // neither read nor written.
    if (!lock.held())
        return ended(Status::Unreadable,
                     fileMessage(QStringLiteral("Не удалось заблокировать базу"), registerPath,
                                 lock.error()));
    // The file found now is the one replaced: a program on it by another name (a hard link,
    // a bind mount) holds its own lock of it.
    if (!lock.holdRegisterFile(place))
        return inUse;
    if (place.found() == tickets::RegisterPlace::Found::File) {
        current = readPlacedRegister(place, registerPath);
        if (!current.read())
            return ended(Status::Unreadable, current.message);
    }
    if (current.read() && current.bytes == backup.bytes)
        return ended(Status::AlreadyEqual, QString(),
                     {QStringLiteral("База %1 уже совпадает с копией %2, ничего не изменено")
                          .arg(quoted(registerPath), quoted(backupPath))});

    tickets::PendingFile restored(place);
    bool prepared = restored.open() && restored.write(backup.bytes);
    // The restored register is the same file to its users as the one it replaces.
    if (prepared && current.read())
        prepared = restored.keepFileAt(place);
    if (!prepared)
        return ended(Status::Failed,
                     fileMessage(QStringLiteral("Не удалось подготовить базу"), registerPath,
                                 restored.error()));

    QStringList lines;
    if (current.read()) {
        const BackupFolder copies(copiesFolderFor(registerPath), registerPath);
        const BackupFolder::Stored stored = copies.store(current.bytes, current.mode, now);
        if (stored.status == BackupFolder::Stored::Status::Failed)
            return ended(Status::Failed, stored.error);
        lines << (stored.status == BackupFolder::Stored::Status::Written
                      ? QStringLiteral("Текущая база сохранена в копии %1")
                      : QStringLiteral("Текущая база уже есть в копии %1"))
                     .arg(quoted(stored.path));
    }
    // A register renamed into place whose folder did not reach the disk is still a failure
    // to tell.
    // The restored register is locked before it takes the name, as the program's saves do, so
    // that no program starts on it before this ends.
    if (!lock.lockNewFile(restored.file()))
        return ended(
            Status::Failed,
            fileMessage(QStringLiteral("Не удалось заблокировать базу"), registerPath, errno));
    const tickets::PendingFile::Replaced replaced = restored.commitReplace();
    lock.newFileRenamed(replaced != tickets::PendingFile::Replaced::Failed);
    if (replaced != tickets::PendingFile::Replaced::Done)
        return ended(
            Status::Failed,
            fileMessage(QStringLiteral("Не удалось заменить базу"), registerPath, restored.error()),
            lines);
    lines << QStringLiteral("База %1 восстановлена из копии %2")
                 .arg(quoted(registerPath), quoted(backupPath));
    RestoreOutcome outcome = ended(Status::Restored, QString(), lines);
    outcome.warnings = warnings;
    return outcome;
}

} // namespace tools
