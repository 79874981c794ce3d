// The register file base.dat: the ticket table and some program variables on disk.
#pragma once

#include "ProgramVariables.h"
#include "TicketTable.h"

#include <QString>

namespace tickets {

class RegisterFile
{
public:
    enum class OpenResult {
        Opened, // every whole record was read
        Missing, // there is no file: nothing to protect, the first save creates it
        Failed, // the file exists but could not be read through
    };

    explicit RegisterFile(QString fileName = QStringLiteral("base.dat"));

    // Rewrites the whole file from the ticket rows (row 1 on, up to the first row without a
    // ticket number), NextTicketNo and the receipt header lines. The new contents replace
    // the file only once they are all written and on the disk; on failure the file stays
    // as it was. Refuses to write while a file that exists failed to read, so that a partly
    // read register never replaces the whole one. Returns false on any failure, also when
    // the folder could not be synced after the replace. A save killed midway leaves at
    // most the new register under a name of its own ("base.dat.tolvik-new"), which the
    // next save or open removes.
    bool save(const TicketTable &table, const ProgramVariables &vars);

    // Appends the records of the file below row RecordCount, advancing RecordCount; takes
    // NextTicketNo and the header lines from the last record. Records without a ticket
    // number are skipped; bytes after the last whole record are ignored. Any error, a read
    // that ends short of the file's length included, fails the open and refuses saves.
    OpenResult open(TicketTable &table, ProgramVariables &vars);

    bool savesRefused() const { return m_savesRefused; }
    const QString &fileName() const { return m_fileName; }

private:
    QString m_fileName;
    bool m_savesRefused = false;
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
