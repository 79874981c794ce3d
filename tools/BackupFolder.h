// The folder of backup copies of a register: base-YYYY-MM-DD-HHMMSS.dat, newest last by
// name. Only files with such names are ever written or removed there.
#pragma once

#include "tools/RegisterInput.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace tools {

// Reads the register to copy as one save left it: under a shared lock of its bytes, which a
// save in place holds while it writes them, waiting a little for such a save to end; where
// the file system keeps no locks, until two reads in a row agree. A read that could not be
// had whole is a failure, never a copy.
FileBytes readRegisterToCopy(const QString &path);

class BackupFolder
{
public:
    explicit BackupFolder(QString folder);

    static QString copyName(const QDateTime &when);
    static bool isCopyName(const QString &name);

    // The copies in the folder, regular files only, newest first.
    QStringList copies() const;
    QString pathOf(const QString &name) const;

    struct Stored
    {
        enum class Status {
            Written, // a new copy under path
            Unchanged, // the newest copy, path, already holds these bytes
            Failed,
        };
        Status status = Status::Failed;
        QString path;
        QString error; // for Failed, for the user
    };
    // Writes bytes as the copy of time now, unless the newest copy holds the same bytes. The
    // copy has its final name only once it is whole and on the disk; mode is the register's,
    // so the copy is no more open than the register itself.
    Stored store(const QByteArray &bytes, mode_t mode, const QDateTime &now) const;

    // Removes all but the keep newest copies; returns the paths removed. A copy that cannot
    // be removed is named in *error and the others are still done.
    QStringList keepNewest(int keep, QString *error) const;

private:
    QString m_folder;
};

} // namespace tools
