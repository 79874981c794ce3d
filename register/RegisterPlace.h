// Where base.dat really is: the folder that holds it, by descriptor, and its name there,
// once every link on the way is followed; and whether a register can be there.
#pragma once

#include "register/FileDescriptor.h"

#include <QByteArray>

#include <sys/stat.h>

namespace tickets {

class RegisterPlace
{
public:
    enum class Found {
        File, // a regular file: the register
        Missing, // nothing there (a link may point there): a save creates the register
        NotARegister, // a folder, device, FIFO or socket: never read, never replaced
        Unreachable, // the way there failed (a loop of links, a missing folder, no access)
    };

    // Follows `name` from `folder` (relative to the working folder, the working folder itself
    // when empty). Both are the file system's own bytes and are never made into text.
    static RegisterPlace find(const QByteArray &folder, const QByteArray &name);

    Found found() const { return m_found; }
    // The folder that holds the register or, when Missing, would hold it.
    int folder() const { return m_folder.get(); }
    // Whether the folder could be opened for reading, which syncing it takes.
    bool folderSyncable() const { return m_folderSyncable; }
    // The register's name in that folder: never a link.
    const QByteArray &name() const { return m_name; }
    // What the register is on the disk, for File.
    const struct stat &status() const { return m_status; }

private:
    RegisterPlace() = default;

    Found m_found = Found::Unreachable;
    FileDescriptor m_folder;
    bool m_folderSyncable = false;
    QByteArray m_name;
    struct stat m_status = {};
};

} // namespace tickets
