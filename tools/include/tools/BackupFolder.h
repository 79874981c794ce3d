// The folder of backup copies of a register: base-YYYY-MM-DD-HHMMSS-MARK.dat, where MARK
// tells the copies of one register from those of others kept in the same folder. Only files
// with such names are ever written or removed there, and only the register's own.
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
    // The copies of the register at registerPath, in folder.
    BackupFolder(QString folder, const QString &registerPath);

    // Eight hexadecimal digits of a digest of this machine and the register's real path,
    // links followed: two shops backing up into one folder on a stick, or two registers of
    // one machine, get marks of their own.
    static QString registerMark(const QString &registerPath);
    static QString copyName(const QDateTime &when, const QString &mark);
    // A copy's name: marked, of any register, or the unmarked base-YYYY-MM-DD-HHMMSS.dat
    // of earlier versions, whose register is not known and which rotation therefore keeps.
    static bool isCopyName(const QString &name);

    // The register's copies in the folder, regular files only, newest first by the dates in
    // their names.
    QStringList copies() const;
    QString pathOf(const QString &name) const;
    const QString &mark() const { return m_mark; }

    enum class Prepared {
        Existed,
        Made, // one level, mode 0700: only its user sees the customers' names in the copies
        Failed,
    };
    // Makes the folder when it is missing and its parent exists; *error says why not.
    static Prepared prepare(const QString &folder, int *error);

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

    // Removes all but the keep newest copies of the register; returns the paths removed.
    // current, the path store() answered, is the newest whatever its date; copies dated
    // after it, made while the clock was ahead, rank below every other copy. A copy that
    // cannot be removed is named in *error and the others are still done.
    QStringList keepNewest(int keep, const QString &current, QString *error) const;

private:
    // A regular file under its own name, not a link to one.
    static bool isPlainFile(const QString &path);
    // 0, or the error number of the failed removal.
    static int removeFile(const QString &path);
    // Removes what backups of this register that were killed while writing left here.
    void removeKilledCopies() const;

    // names (this register's copies) newest first, as far as the clock can tell: those
    // dated up to stamp by their dates, then those dated after it.
    static QStringList ranked(QStringList names, QStringView stamp);

    QString m_folder;
    QString m_mark;
};

} // namespace tools
