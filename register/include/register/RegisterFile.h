// The register file base.dat: the ticket table and some program variables on disk.
#pragma once

#include "register/ProgramVariables.h"
#include "register/RegisterFileName.h"
#include "register/SaveRefusal.h"
#include "register/TicketRecord.h"
#include "register/TicketTable.h"

#include <QByteArray>
#include <QString>

namespace tickets {

class RegisterLock;

class RegisterFile
{
public:
    enum class OpenResult {
        Opened, // every whole record was read
        Missing, // there is no file (a link may point at nothing): the first save creates it
        Failed, // the file could not be read through, or is no regular file
    };

    // The register's name, relative to the working folder at each operation; a name with a
    // folder part names that folder. The name is taken as the file system's bytes.
    explicit RegisterFile(QString fileName = QString::fromLatin1(kRegisterFileName));

    // Rewrites the whole register from the ticket rows (row 1 on, up to the first row
    // without a ticket number), NextTicketNo and the receipt header lines, where base.dat
    // really is (links are followed to a regular file or to nothing, and only links of the
    // user running the program, of root or of the owner of what they point at), keeping its owner,
    // group, mode, links and extended attributes. On failure the file stays as it was.
    // Returns false on any failure: the register is no regular file, the user may not write
    // it, saves are refused (below), or the folder could not be synced after the replace.
    //
    // A new file renamed over the old one replaces the register wherever that keeps the file
    // as it was; killed midway, such a save leaves the old register or the new one, and at
    // most the new one under a name of its own ("base.dat.tolvik-new") that the next save or
    // open removes. Where it cannot keep the file (its owner or group cannot be given to a
    // new file, it has other links, the folder takes no new file), the save writes the old
    // file in place: the new register complete in memory, written over the old contents,
    // the file shortened to it, synced.
    bool save(const TicketTable &table, const ProgramVariables &vars);

    // Appends the records of the file below row RecordCount, advancing RecordCount; takes
    // NextTicketNo and the header lines from the last record. Records without a ticket
    // number are skipped; bytes after the last whole record are ignored. Any error, a read
    // that ends short of the file's length included, fails the open.
    //
    // Saves are refused while the file may hold tickets that the table lacks: after the
    // first open of this object failed, or after any open that failed once it was reading.
    // A later complete open, a missing file at a later save, or a successful save ends that.
    OpenResult open(TicketTable &table, ProgramVariables &vars);

    // From now on a save needs this lock held, on the very file it writes: without it, every
    // save is refused, since a second program's saves would overwrite this one's. A save
    // moves the lock to the file it puts in the register's place. The lock outlives the file.
    void requireLock(RegisterLock &lock) { m_lock = &lock; }

    bool savesRefused() const { return m_refusal.refused(); }
    const QString &fileName() const { return m_fileName; }

private:
    QString m_fileName;
    QByteArray m_path; // the name as the file system's bytes
    SaveRefusal m_refusal;
    RegisterLock *m_lock = nullptr;
};

// What the user is told when a save or a read of the register fails.
inline QString saveFailedMessage()
{
    return QStringLiteral("Ошибка при сохраниении базы");
}
inline QString openFailedMessage()
{
    return QStringLiteral("Ошибка при открытии базы.");
}

} // namespace tickets
