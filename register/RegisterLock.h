// The lock that lets only one copy of the program at a time work on the register of a
// folder. It is a kernel lock on the folder itself, never on base.dat (another program may
// replace base.dat between saves), so it leaves nothing behind when the process ends, also
// when it is killed.
#pragma once

#include <QByteArray>

namespace tickets {

class RegisterLock
{
public:
    enum class State {
        Held, // this object holds the folder's lock
        HeldElsewhere, // another process (or another lock object) holds it
        Unavailable, // the folder could not be opened to lock it; nothing is held
    };

    // Tries once, without waiting, to lock the folder (the working folder when empty); the
    // path is taken as the file system's own bytes.
    explicit RegisterLock(const QByteArray &folder = QByteArray());
    ~RegisterLock();
    RegisterLock(const RegisterLock &) = delete;
    RegisterLock &operator=(const RegisterLock &) = delete;

    State state() const { return m_state; }
    bool held() const { return m_state == State::Held; }

private:
    int m_descriptor = -1;
    State m_state = State::Unavailable;
};

// What the second copy of the program says before it ends.
inline const char16_t *registerInUseMessage()
{
    return u"База уже открыта в другой копии программы";
}

} // namespace tickets
