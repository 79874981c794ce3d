// Where base.dat really is: the folder that holds it, by descriptor, and its name there,
// once every link on the way is followed; and whether a register can be there.
//
// A link is followed only when it belongs to the user running the program, to the owner of
// what it points at, or to root, so that no one, root least of all, writes through a link
// that someone else made a file that is not theirs. Every step of the way is taken by descriptor,
// and the final name is never a link, so nothing can be swapped in between this look and the write.
#pragma once

#include "register/FileDescriptor.h"

#include <QByteArray>
#include <QString>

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
        LinkRefused, // a link on the way belongs to someone else: it is not followed
    };

    // Follows `name` from `folder` (relative to the working folder, the working folder itself
    // when empty). Both are the file system's own bytes and are never made into text. An
    // empty name, "." or ".." name a folder.
    static RegisterPlace find(const QByteArray &folder, const QByteArray &name);
    // Splits a path into its folder and its last name, then finds it. A path that ends in
    // "/" names a folder.
    static RegisterPlace findPath(const QByteArray &path);

    // The link rule above: whether a link on the way is followed, from whom it belongs to.
    // root stands for the administrators and the system on Windows.
    static bool linkFollowed(bool ofTheUser, bool ofRoot, bool ofTheTargetsOwner);

    // A path as the file system's bytes, and back as text: the local 8-bit encoding of POSIX
    // names, the UTF-8 of Windows' UTF-16 names, which holds every one of them.
    static QByteArray pathBytes(const QString &path);
    static QString pathText(const QByteArray &path);

    Found found() const { return m_found; }
    // The folder that holds the register or, when Missing, would hold it.
    int folder() const { return m_folder.get(); }
    // Whether the folder could be opened for reading, which syncing it takes.
    bool folderSyncable() const { return m_folderSyncable; }
    // The register's name in that folder: never a link.
    const QByteArray &name() const { return m_name; }
    // What is there, for File and NotARegister.
    const struct stat &status() const { return m_status; }
    // Opens what is there, for File and NotARegister, with open(2)'s flags (an access mode
    // among them), through the descriptor the walk holds: never anything put under the name
    // since. Invalid, with errno set, on failure.
    FileDescriptor reopen(int flags) const;
    // The system's error number of the step that failed, for Unreachable.
    int error() const { return m_error; }
    // The refused link, as named on the way, for LinkRefused.
    const QByteArray &refusedLink() const { return m_refusedLink; }

private:
    RegisterPlace() = default;
    // Only a regular file is a register; whatever else stands under its name is not one.
    static Found kindOf(const struct stat &status);

    Found m_found = Found::Unreachable;
    FileDescriptor m_folder;
    FileDescriptor m_object;
    bool m_folderSyncable = false;
    QByteArray m_name;
    struct stat m_status = {};
    int m_error = 0;
    QByteArray m_refusedLink;

    friend class PlaceWalk;
};

} // namespace tickets
