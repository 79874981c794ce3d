// Putting a backup copy back in place of the register.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tools {

struct RestoreOutcome
{
    enum class Status {
        Restored,
        AlreadyEqual, // the register already holds the copy's bytes; nothing was done
        Refused, // the program has the register open, or it would lose part of the copy
        Failed, // a write failed; the register is as it was
        Unreadable, // the copy or the register cannot be read; nothing was touched
    };
    Status status = Status::Failed;
    QStringList warnings; // what the program will make of the copy, for the user
    QStringList lines; // what was done, for the user
    QString error; // why not, for the user
};

// What to do with a copy from which the program would drop tickets or cut texts.
enum class DamagedCopy {
    Refuse,
    Restore, // asked for: a warning says what the program will lose
};

// Replaces registerPath (the file its links lead to, followed only when they are the running
// user's, root's or belong to the owner of what they point at) with the bytes of backupPath,
// keeping the register's owner and mode. Refuses while a copy of the program holds the lock of
// the register's folder. A copy the program opens without losing a ticket is restored, with a
// warning when no save of the program left it so; one it would open only in part is refused,
// unless damaged says otherwise. The register as it was is first stored as a copy in "backups"
// beside the register, where the daily backup keeps its copies, or beside the register when
// there is no such folder (no copy is removed there). The register changes in one step, only
// after everything else succeeded.
RestoreOutcome restoreRegister(const QString &backupPath, const QString &registerPath,
                               const QDateTime &now, DamagedCopy damaged = DamagedCopy::Refuse);

} // namespace tools
