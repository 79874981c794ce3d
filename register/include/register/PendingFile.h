// A new file that takes its final name only once it is complete and on the disk, so that no
// one, a kill included, ever finds a half-written file under that name: the register's saves,
// and every file tolvik-register writes (copies, the restored register, --output).
//
// What it keeps of a file it replaces is one rule, keepFileOf(): the old file's owner and group
// (which only root may give away), exactly its extended attributes (its access control list
// among them) and its mode bits, set-id and sticky bits included. A file that is not taking
// another's place gets what its maker gives it with setModeAndOwner(), nothing more.
#pragma once

#include "register/RegisterPlace.h"

#include <QByteArray>
#include <QByteArrayView>

#include <sys/types.h>

namespace tickets {

class PendingFile
{
public:
    enum class Replaced {
        Done,
        Failed, // nothing changed: what had the final name still has it
        // The new file has the final name, but the folder could not be synced: the change
        // may not survive a power cut.
        Unsynced,
    };

    // The file is to become the place's name in the place's folder; the place must outlive it.
    explicit PendingFile(const RegisterPlace &place);
    // The file is to become `name` in the folder at folderPath, reached by the same link rule
    // as the register. Nothing is opened yet.
    PendingFile(QByteArray folderPath, QByteArray name);
    // Discards the file unless it took its final name.
    ~PendingFile();
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    // The one name the file waits under before its final one, where it needs a name of its own,
    // instead of a hidden name made up for it; a file a killed run left under it is removed by
    // open(). For callers that clear such leftovers themselves.
    void setPendingName(QByteArray name);

    // Makes the file in the final folder: unnamed where the system has unnamed files,
    // otherwise under its pending name, created new and never through a link. mode as for
    // open(2), before the umask.
    bool open(mode_t mode = 0666);
    bool write(QByteArrayView bytes);
    // Writes the size bytes of the open file `from` that begin at offset, after those written
    // so far; in the kernel where it can, so that no page passes through this process, and
    // never sharing a block with `from` (a reflinked copy shares the register's blocks and is
    // lost with it to one bad block). Fails with ENODATA when `from` ends before them. The
    // copied bytes start on their way to the disk at once, where the system can do that.
    bool copyFrom(int from, qint64 offset, qint64 size);
    // Writes bytes again over what was written at offset, such as a header completed once
    // what follows it is known; the next write() still goes at the end.
    bool writeAt(off_t offset, QByteArrayView bytes);
    // The file opened anew for reading what was written, for copying it into another file;
    // invalid, with error() set, when it cannot be.
    FileDescriptor reopenToRead();

    // Gives the file this owner and group where it has others; before the writes, to learn
    // early that they cannot be given.
    bool setOwner(uid_t owner, gid_t group);
    // Exactly mode, whatever the umask; the owner and group too (-1 keeps what it has). After
    // the writes: writing and a change of owner clear set-id bits.
    bool setModeAndOwner(mode_t mode, uid_t owner = uid_t(-1), gid_t group = gid_t(-1));
    // The ownership, permissions and extended attributes of the open file `old`, by the rule
    // above. After the writes.
    bool keepFileOf(int old);
    // The same for the file found at place. A file that this user may neither read nor write,
    // whose extended attributes cannot be read either, keeps its owner, group and mode.
    bool keepFileAt(const RegisterPlace &place);

    // Syncs the file and gives it the final name, which must not exist yet (EEXIST
    // otherwise); then syncs the folder. On any failure the folder is as it was.
    bool commitNew();
    // After commitNew failed with EEXIST: another final name in the same folder, to try again.
    void setFinalName(QByteArray name);
    // Syncs the file and renames it over the final name in one step; then syncs the folder. A
    // link under the final name is replaced, not followed.
    Replaced commitReplace();

    // The open file until it is committed or discarded, for a lock taken on it before it
    // takes its final name; -1 when none is open.
    int file() const { return m_file; }

    // The system's error number of the step that failed.
    int error() const { return m_error; }
    // Whether the folder was not reached because a link on the way belongs to someone else.
    bool linkRefused() const { return m_linkRefused; }

private:
    bool fail();
    bool fail(int error);
    bool openFolder();
    bool openUnnamed(mode_t mode, bool *opened);
    bool takeName(const QByteArray &name);
    bool nameUnnamedFile();
    bool moveToFinalName();
    bool closeFile();
    bool syncFolder();
    void discard();

    QByteArray m_folderPath; // while the folder is not open yet
    QByteArray m_name; // the final name in the folder
    QByteArray m_fixedPendingName; // empty: hidden names are made up
    QByteArray m_pendingName; // the name the file has now, empty while it has none
    FileDescriptor m_ownFolder; // the folder found by its path
    int m_folder = -1;
    int m_file = -1;
    int m_error = 0;
    bool m_folderSyncable = false;
    bool m_linkRefused = false;
};

} // namespace tickets
