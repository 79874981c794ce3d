// The lock that lets one program at a time work on a register, whatever name reaches it.
// Every holder (the program, and tolvik-register's restore) takes two kernel locks, so that
// two holders conflict whichever of them each could get:
//  - one byte of base.dat itself, past any register (kRegisterFileLockByte): exclusive, or
//    shared for a holder that may only read the file. It conflicts with every holder of the
//    same file, by hard links and bind mounts too, in folders that take no lock file. A save that
//    replaces the file takes it on the new file before the rename, so the register a name
//    leads to is never without it (on Windows, whose ReplaceFileW will not move a file that
//    another handle may read, just after it, while the lock file is held); the commands that
//    only read the register take no part of it, and the lock of the register's bytes
//    (lockRegisterContents) stays below it;
//  - the lock file ".base.dat.lock" beside the file that base.dat really is (its links
//    followed) with a shared lock of that folder, or, where no lock file can be had, an
//    exclusive lock of the folder. It conflicts with other holders while there is no register
//    file yet, and whenever the file was replaced under a running holder.
// Neither keeps anyone from replacing base.dat between saves. The kernel drops both with
// their holder, also when the holder is killed, so nothing stale is ever left to recognise.
#pragma once

#include "register/RegisterFileName.h"

#include <QByteArray>
#include <QString>

namespace tickets {

class RegisterPlace;

// The byte of the register file that its holders lock: far past the longest register, so
// that the locks of its contents never reach it.
inline constexpr qint64 kRegisterFileLockByte = qint64(1) << 40;

class RegisterLock
{
public:
    enum class State {
        Held, // this object holds the register's lock
        HeldElsewhere, // another process (or another lock object) holds it
        Unavailable, // no lock could be taken: failure() says why, and nothing is held
    };

    // Tries once, without waiting, to lock the register named fileName, relative to the
    // working folder and taken as the file system's own bytes; it need not exist yet. Where
    // the lock file cannot be made or opened for writing, the real file's folder is locked
    // exclusively instead, when that can be opened. The register file's byte is locked
    // exclusively where the file opens for writing, shared where it opens for reading only.
    explicit RegisterLock(const QByteArray &fileName = QByteArray(kRegisterFileName));
    ~RegisterLock();
    RegisterLock(const RegisterLock &) = delete;
    RegisterLock &operator=(const RegisterLock &) = delete;

    State state() const { return m_state; }
    bool held() const { return m_state == State::Held; }
    // Why no lock could be taken, for Unavailable: a line for standard error. Empty where
    // the system's build takes no lock at all.
    const QString &failure() const { return m_failure; }
    // The system's error behind Unavailable: the last way tried.
    int error() const { return m_error; }

    // The lock file's name beside the register named registerName.
    static QByteArray lockFileName(const QByteArray &registerName);

    // Before the register found at `place` is written: makes sure that the very file is the
    // one whose byte this holder locks, exclusively where it may be written, taking the lock
    // anew when the name leads to another file now (the register was replaced by another
    // program, or by hand). False when another holder has that file, or this one holds
    // nothing: the write must not be done.
    bool holdRegisterFile(const RegisterPlace &place);
    // Before the new file `file` (open for writing) is renamed over the register: locks its
    // byte too, on a descriptor of its own that outlives the caller's. False when that
    // cannot be done where the file system keeps locks: the rename must not be done.
    bool lockNewFile(int file);
    // After that rename: when it was done, the new file's lock is the register's and the old
    // file's goes; the lock is then checked against the file the name leads to now and
    // taken again where that differs. When it was not done, the new file's lock goes.
    void newFileRenamed(bool renamed);

private:
    enum class FileLock { Taken, Busy };
    FileLock lockRegisterFile(const RegisterPlace &place);

    QByteArray m_fileName;
    int m_lockFile = -1;
    int m_folder = -1;
    int m_registerFile = -1; // the register file's descriptor whose byte is locked
    bool m_registerShared = false; // that lock is shared: the file opened for reading only
    int m_newFile = -1; // a new register's, until its rename is done
    State m_state = State::Unavailable;
    QString m_failure;
    int m_error = 0;
};

// What the second copy of the program says before it ends.
inline const char16_t *registerInUseMessage()
{
    return u"База уже открыта в другой копии программы";
}

// A save in place rewrites the register's own bytes: it holds an exclusive lock on them
// while it writes, and a copy of the register is read under a shared one, so that a copy
// is never part one save and part another. The lock goes with the open file. It covers the
// bytes below kRegisterFileLockByte only, and so never conflicts with the holders' lock.
enum class ContentsLock {
    Taken,
    Busy, // still held the other way when the wait was over
    Unsupported, // the file system keeps no such locks
    Failed, // the lock could not be asked for (the file is not open for it)
};
ContentsLock lockRegisterContents(int file, bool exclusive, int waitMilliseconds);

} // namespace tickets
