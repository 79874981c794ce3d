// The folder of backup copies of a register: base-YYYY-MM-DD-HHMMSS-MARK.dat, where MARK
// tells the copies of one register from those of others kept in the same folder. Only files
// with such names are ever written or removed there, and only the register's own.
#pragma once

#include "register/FileDescriptor.h"
#include "tools/RegisterInput.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <sys/types.h>

namespace tickets {
class PendingFile;
class RegisterPlace;
} // namespace tickets

namespace tools {

namespace backupfiles {
enum class Found; // what a path to the folder leads to
} // namespace backupfiles

// The register to copy, as one save left it.
struct RegisterToCopy
{
    // Its mode, owner, group and size, or why it cannot be copied. Its bytes only where the
    // file system keeps no locks: then they are what two reads in a row agreed on.
    FileBytes file;
    // Open under a shared lock of its bytes, which a save in place holds while it writes
    // them, for as long as this lives: the copy is made from it.
    tickets::FileDescriptor locked;
    QString path;

    bool read() const { return file.read(); }
};

// Opens the register to copy under the shared lock of its bytes, waiting a little for a save
// in place to end; where the file system keeps no locks, reads it until two reads in a row
// agree. A register that could not be had whole is a failure, never a copy.
RegisterToCopy openRegisterToCopy(const QString &path);

class BackupFolder
{
public:
    // The copies of the register at registerPath, in folder. The folder is reached once, here,
    // by the register's link rule; every copy is then made, listed, read and removed in the
    // folder so reached, whatever is put under its name meanwhile.
    BackupFolder(QString folder, const QString &registerPath);
    ~BackupFolder();
    BackupFolder(const BackupFolder &) = delete;
    BackupFolder &operator=(const BackupFolder &) = delete;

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
    // Makes the folder when it is missing and its parent exists; *error says why not. A folder
    // that root makes in a folder of another owner is given to owner and group (the
    // register's), so that its user's own backups and restores can still write there.
    static Prepared prepare(const QString &folder, uid_t owner, gid_t group, int *error);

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
    // Copies the register as the copy of time now, unless the newest copy holds the same
    // bytes. The copy has its final name only once it is whole and on the disk; its mode is
    // the register's, so the copy is no more open than the register itself; made by root in a
    // folder of another owner, it belongs to the register's owner.
    //
    // Names sort as the copies were made: the name is that of now, or one second after the
    // newest copy's when that is later, copies named more than a day after now left aside
    // (made while the clock was far ahead) unless they follow that newest second by second.
    Stored store(const RegisterToCopy &source, const QDateTime &now) const;
    // The same for a register read whole (its bytes, mode, owner and group).
    Stored store(const FileBytes &source, const QDateTime &now) const;
    Stored store(const QByteArray &bytes, mode_t mode, const QDateTime &now) const;

    // Removes all but the keep newest copies of the register; returns the paths removed.
    // current, the path store() answered, is the newest whatever its date; copies named after
    // it, made while the clock was far ahead, rank below every other copy. A copy that cannot
    // be removed is named in *error and the others are still done.
    QStringList keepNewest(int keep, const QString &current, QString *error) const;

private:
    struct Source;
    Stored storeCopy(const Source &source, const QDateTime &now) const;
    // The copy of that name, open, when it is as long as the source; invalid otherwise.
    tickets::FileDescriptor openIfSameSize(const QString &name, const Source &source) const;
    static bool holdsSource(int copy, const Source &source);
    QString nextName(const QString &name) const;
    QString newestInTime(const QStringList &existing, const QDateTime &now) const;

    // Reaches the folder by the link rule, once: m_folderError and m_linkRefused say why not.
    void openFolder();

    // The system's side, one file for each (BackupFolderFilesPosix.cpp and
    // BackupFolderFilesWindows.cpp).
    // Reaches the folder by the link rule and holds it; *error for one that is Unreachable.
    backupfiles::Found reachFolder(int *error);
    // Every name in the folder that is a regular file under its own name, not a link.
    QStringList plainFileNames() const;
    // A descriptor to read the copy of that name, never through a link; -1 on failure.
    int openCopy(const QString &name) const;
    // 0, or the error number of the failed removal.
    int removeFile(const QString &name) const;
    // A pending copy that is to become name in the folder.
    std::unique_ptr<tickets::PendingFile> newCopy(const QString &name) const;
    // Whether a copy is to be given to the register's owner: made by root in a folder of
    // another owner.
    bool givesCopiesAway() const;
    // Removes what backups of this register that were killed while writing left here.
    void removeKilledCopies() const;

    // names (this register's copies) newest first, as far as the clock can tell: those
    // dated up to stamp by their dates, then those dated after it.
    static QStringList ranked(QStringList names, QStringView stamp);

    QString m_folder;
    QString m_mark;
    // The folder, reached once; on Windows its handle, held without delete sharing.
    tickets::FileDescriptor m_handle;
    std::unique_ptr<tickets::RegisterPlace> m_place;
    int m_folderError = 0;
    bool m_linkRefused = false;
    bool m_folderOwnedByOther = false;
};

} // namespace tools
