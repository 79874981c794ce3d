// The register's lock, for every system: where its lock file is, when a holder has the
// register, which file's byte it locks and when it locks it again, and what it is told when
// no lock can be had. The system's own calls are in RegisterLockPosix.cpp and
// RegisterLockWindows.cpp.
#include "register/RegisterLock.h"

#include "RegisterLockNative.h"

#include "register/RegisterPlace.h"

#include <optional>

#include <cerrno>
#include <unistd.h>

namespace tickets {
namespace {

// How often the register file is looked up again when the name led elsewhere once its lock
// was taken: each time means another program replaced the register just then.
constexpr int kRegisterFileAttempts = 5;

QString notLocked(const QString &shown, const QString &why)
{
    return QStringLiteral("база «%1» не заблокирована: %2").arg(shown, why);
}

void closeDescriptor(int &descriptor)
{
    if (descriptor >= 0)
        ::close(std::exchange(descriptor, -1));
}

lockcalls::ByteLock lockRegisterByte(int file, bool exclusive)
{
    return lockcalls::lockByte(file, exclusive, kRegisterFileLockByte);
}

} // namespace

QByteArray RegisterLock::lockFileName(const QByteArray &registerName)
{
    return '.' + registerName + ".lock";
}

RegisterLock::RegisterLock(const QByteArray &fileName)
    : m_fileName(fileName)
{
    const RegisterPlace place = RegisterPlace::findPath(fileName);
    const QString shown = RegisterPlace::pathText(fileName);
    // Only where a save may write: nothing is made where a refused link points.
    switch (place.found()) {
    case RegisterPlace::Found::File:
    case RegisterPlace::Found::Missing:
    case RegisterPlace::Found::NotARegister:
        break;
    case RegisterPlace::Found::LinkRefused:
        m_error = EPERM;
        m_failure = notLocked(shown,
                              QStringLiteral("ссылка «%1» принадлежит другому пользователю")
                                  .arg(RegisterPlace::pathText(place.refusedLink())));
        return;
    case RegisterPlace::Found::Unreachable:
        m_error = place.error();
        m_failure = notLocked(
            shown, QStringLiteral("нет пути к ней: %1").arg(lockcalls::errorText(m_error)));
        return;
    }

    lockcalls::HolderLocks holder = lockcalls::lockHolder(place);
    m_state = holder.state;
    if (m_state == State::Unavailable) {
        m_error = holder.error;
        const QString lockFile = QStringLiteral("файл блокировки ") + holder.lockFileShown;
        m_failure = notLocked(
            shown, holder.why.isEmpty() ? lockFile : lockFile + QStringLiteral(": ") + holder.why);
        return;
    }
    if (m_state != State::Held)
        return;
    m_lockFile = holder.lockFile.release();
    m_folder = holder.folder.release();
    if (lockRegisterFile(place) == FileLock::Busy) {
        closeDescriptor(m_lockFile);
        closeDescriptor(m_folder);
        m_state = State::HeldElsewhere;
    }
}

RegisterLock::~RegisterLock()
{
    for (int *descriptor : {&m_lockFile, &m_folder, &m_registerFile, &m_newFile})
        closeDescriptor(*descriptor);
}

// Locks the byte of the file that the name leads to, checked once the lock is held: a
// program that replaced the register just before leaves the lock on a file that no name
// leads to. A file that cannot be opened at all, or whose file system keeps no locks, is
// left to the lock file and the folder.
RegisterLock::FileLock RegisterLock::lockRegisterFile(const RegisterPlace &found)
{
    using lockcalls::ByteLock;
    std::optional<RegisterPlace> again;
    const RegisterPlace *place = &found;
    for (int attempt = 0; attempt < kRegisterFileAttempts; ++attempt) {
        if (place->found() != RegisterPlace::Found::File)
            return FileLock::Taken;
        bool forWriting = false;
        FileDescriptor file = lockcalls::openRegisterFile(*place, &forWriting);
        if (!file.isValid())
            return FileLock::Taken;
        const bool heldAlready = m_registerFile >= 0 && lockcalls::sameFile(m_registerFile, *place);
        if (heldAlready && (!m_registerShared || !forWriting))
            return FileLock::Taken;
        // A shared lock of this holder's would conflict with its own exclusive one: it goes
        // first, and comes back on the new descriptor when the exclusive one cannot be had.
        if (heldAlready) {
            closeDescriptor(m_registerFile);
            m_registerShared = false;
        }
        const ByteLock lock = lockRegisterByte(file.get(), forWriting);
        if (lock == ByteLock::Busy && heldAlready
            && lockRegisterByte(file.get(), false) == ByteLock::Taken) {
            m_registerFile = file.release();
            m_registerShared = true;
            return FileLock::Busy;
        }
        if (lock == ByteLock::Busy)
            return FileLock::Busy;
        if (lock != ByteLock::Taken)
            return FileLock::Taken;

        again.emplace(RegisterPlace::findPath(m_fileName));
        place = &*again;
        if (lockcalls::sameFile(file.get(), *place)) {
            closeDescriptor(m_registerFile);
            m_registerFile = file.release();
            m_registerShared = !forWriting;
            return FileLock::Taken;
        }
    }
    // Replaced over and over while this looked: the next save looks again.
    return FileLock::Taken;
}

bool RegisterLock::holdRegisterFile(const RegisterPlace &place)
{
    return held() && lockRegisterFile(place) == FileLock::Taken;
}

bool RegisterLock::lockNewFile(int file)
{
    closeDescriptor(m_newFile);
    FileDescriptor own;
    const bool canRename = lockcalls::holdNewFile(file, &own);
    m_newFile = own.release();
    return canRename;
}

void RegisterLock::newFileRenamed(bool renamed)
{
    FileDescriptor held
        = lockcalls::newFileRenamed(FileDescriptor(std::exchange(m_newFile, -1)), renamed);
    if (!renamed)
        return;
    closeDescriptor(m_registerFile);
    m_registerFile = held.release();
    m_registerShared = false;
    // Another program may have put its own file under the name since; the next save then
    // finds out whether that one is held elsewhere.
    lockRegisterFile(RegisterPlace::findPath(m_fileName));
}

} // namespace tickets
