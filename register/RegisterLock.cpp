// The folder lock: flock on a descriptor of the folder, dropped by the kernel with the
// descriptor.
#include "register/RegisterLock.h"

#include <cerrno>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace tickets {

#ifndef _WIN32

RegisterLock::RegisterLock(const QByteArray &folder)
{
    const QByteArray path = folder.isEmpty() ? QByteArray(".") : folder;
    m_descriptor = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_descriptor < 0)
        return;
    int result;
    do {
        result = ::flock(m_descriptor, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        m_state = State::Held;
        return;
    }
    m_state = errno == EWOULDBLOCK ? State::HeldElsewhere : State::Unavailable;
    ::close(m_descriptor);
    m_descriptor = -1;
}

RegisterLock::~RegisterLock()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

#else

// Windows builds take no lock yet: the state says so, and the program goes on as it did
// before the lock existed.
RegisterLock::RegisterLock(const QByteArray &) { }
RegisterLock::~RegisterLock() = default;

#endif

} // namespace tickets
