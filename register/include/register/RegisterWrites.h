// The two ways a save puts the new register where base.dat is: a new file renamed over the
// old one, or the old file itself rewritten in place when a new file could not be the same
// file as the old one to its owner, group, mode, links and extended attributes.
#pragma once

#include "register/RegisterEncoder.h"
#include "register/RegisterLock.h"
#include "register/RegisterPlace.h"

#include <QByteArray>

namespace tickets {

enum class ReplaceResult {
    Replaced,
    Failed, // nothing changed: the old register (if any) is as it was
    // A new file could not keep what the old one is; nothing changed, the caller writes in
    // place instead.
    CannotKeepFile,
    // The new register is in place but its folder could not be synced: it may not survive
    // a power cut.
    ReplacedUnsynced,
};

// Writes the new register into a file of its own in the place's folder, gives it the
// owner, group, extended attributes and mode bits of `old` (the open old register, or null
// when there is none), syncs it and renames it over the register's name, then syncs the
// folder. Killed midway, it leaves at most the new register under pendingName(), which
// removeLeftovers() removes. With a lock, the new file is locked as the register before the
// rename, and the lock moves to it once it is the register.
ReplaceResult replaceRegister(const RegisterPlace &place, int old, RegisterEncoder &encoder,
                              RegisterLock *lock = nullptr);

// Rewrites the open register `file` with `bytes`: writes them over the old contents, shortens
// the file to their length, syncs it. Space is claimed before the first byte is written; a
// later failure writes the old contents back. Returns false on any failure.
bool writeRegisterInPlace(int file, const QByteArray &bytes);

// The name a save gives the new register before it takes the register's own name.
QByteArray pendingName(const QByteArray &registerName);

// Removes what a killed save left in the place's folder.
void removeLeftovers(const RegisterPlace &place);

} // namespace tickets
