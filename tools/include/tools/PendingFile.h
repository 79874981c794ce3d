// A new file that gets its final name only once it is complete and on the disk, so that
// no one, a kill included, ever finds a half-written file under that name.
#pragma once

#include "register/RegisterPlace.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

namespace tools {

class PendingFile
{
public:
    // The file is to become finalPath; its folder must exist, and is reached by the rule the
    // register is reached by: a link is followed only when it is the running user's, root's
    // or belongs to the owner of what it points at. Nothing is made yet.
    explicit PendingFile(QString finalPath);
    // The file is to become `name` in the open folder (which is duplicated); finalPath names
    // it in messages.
    PendingFile(int folder, QByteArray name, QString finalPath);
    // Discards the file unless it was committed.
    ~PendingFile();
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    // Makes the file in the final folder: unnamed where the system has unnamed files,
    // otherwise under a hidden name of its own (".NAME.tolvik-XXXXXX"). mode as for open(2),
    // before the umask.
    bool open(mode_t mode = 0666);
    bool write(QByteArrayView bytes);
    // Exactly mode, whatever the umask; the owner and group too (-1 keeps what it has).
    bool setModeAndOwner(mode_t mode, uid_t owner = uid_t(-1), gid_t group = gid_t(-1));
    // Everything the file found at place is to its users, as the program's saves keep it:
    // owner, group, extended attributes and mode (tickets::keepFileOf). After the writes. A
    // file that may not be opened for reading, whose attributes cannot be read either, keeps
    // its owner, group and mode.
    bool keepFileAt(const tickets::RegisterPlace &place);

    // Syncs the file and gives it the final name, which must not exist yet (EEXIST
    // otherwise); then syncs the folder. On failure the folder is as it was.
    bool commitNew();
    // After commitNew failed with EEXIST: another final name in the same folder, to try again.
    void setFinalName(const QString &finalPath);
    // Syncs the file and renames it over the final name in one step; then syncs the folder.
    // A link under the final name is replaced, not followed.
    bool commitReplace();

    int error() const { return m_error; }
    // "what «final path»: why", for the user, after a failure.
    QString failure(const QString &what) const;
    const QString &finalPath() const { return m_finalPath; }

private:
    bool fail();
    bool fail(int error);
    bool openFolder();
    bool syncData();
    bool giveName(const QByteArray &name);
    bool nameNewFile();
    bool syncFolder();
    void discard();

    QString m_finalPath;
    QByteArray m_folder; // the folder's path, when it is not open yet
    QByteArray m_name; // the final file name, without the folder
    QByteArray m_temporaryName; // the hidden name, or empty while the file has none
    int m_folderFd = -1;
    int m_fd = -1;
    int m_error = 0;
    bool m_linkRefused = false;
};

} // namespace tools
