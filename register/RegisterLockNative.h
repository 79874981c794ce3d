// What the register's lock needs of the system, behind one small interface: a file for POSIX
// (open-file-description locks and flock(2)) and one for Windows (LockFileEx). The rules of
// the lock, which file is locked when and what a holder is told, are in RegisterLock.cpp.
#pragma once

#include "register/FileDescriptor.h"
#include "register/RegisterLock.h"

#include <QByteArray>
#include <QString>

namespace tickets {

class RegisterPlace;

namespace lockcalls {

enum class ByteLock {
    Taken,
    Busy, // held the other way by another open file
    Unsupported, // the file system keeps no such locks
    Failed, // any other error
};

// Asks once, without waiting, for a lock of the one byte at `at` of the open file; the lock
// goes when that file is closed.
ByteLock lockByte(int file, bool exclusive, qint64 at);

// A system error number as text.
QString errorText(int error);

// The holder's own locks beside the register found at place (its lock file, and on POSIX its
// folder): state Held with the descriptors that hold them, HeldElsewhere, or Unavailable
// with the system's error, the lock file as the holder is told it, and what went wrong with
// it (may be empty).
struct HolderLocks
{
    RegisterLock::State state = RegisterLock::State::Unavailable;
    FileDescriptor lockFile;
    FileDescriptor folder;
    int error = 0;
    QString lockFileShown;
    QString why;
};
HolderLocks lockHolder(const RegisterPlace &place);

// The register file found at place, for writing where it may be written and for reading
// otherwise (forWriting says which); never anything put under its name since.
FileDescriptor openRegisterFile(const RegisterPlace &place, bool *forWriting);
// Whether the open file is the regular file found at place.
bool sameFile(int file, const RegisterPlace &place);

// Before the new file `file` is renamed over the register: a descriptor of its own that keeps
// hold of it, invalid where none is needed. False when the rename must not be done.
bool holdNewFile(int file, FileDescriptor *own);
// After the rename, done or not: the descriptor that now holds the new register's byte, or
// an invalid one. `own` is what holdNewFile gave.
FileDescriptor newFileRenamed(FileDescriptor own, bool renamed);

} // namespace lockcalls
} // namespace tickets
