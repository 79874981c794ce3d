// The lock that lets one program at a time work on a register, whatever name reaches it.
// It is a kernel lock on a small file beside the file that base.dat really is, once its
// links are followed (".base.dat.lock" in that file's folder), never on base.dat itself,
// which a save or another program may replace between saves. The kernel drops it with its
// holder, also when the holder is killed, so nothing stale is ever left to recognise.
#pragma once

#include <QByteArray>
#include <QString>

namespace tickets {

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
    // the lock file cannot be made or opened for writing, the lock is taken on the real
    // file's folder instead, when that can be opened.
    explicit RegisterLock(const QByteArray &fileName = QByteArrayLiteral("base.dat"));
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

private:
    int m_lockFile = -1;
    int m_folder = -1;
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
// is never part one save and part another. The lock goes with the open file.
enum class ContentsLock {
    Taken,
    Busy, // still held the other way when the wait was over
    Unsupported, // the file system keeps no such locks
    Failed, // the lock could not be asked for (the file is not open for it)
};
ContentsLock lockRegisterContents(int file, bool exclusive, int waitMilliseconds);

} // namespace tickets
