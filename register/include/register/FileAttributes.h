// What a new file keeps of the file whose place it takes, for the register's saves and for
// everything tolvik-register writes over an existing file.
#pragma once

namespace tickets {

// Gives `file` the ownership and permissions of `old`: its owner and group (which only root may
// give away), exactly its extended attributes (its access control list among them, and none that
// the new file came with from its folder) and its mode bits, set-id and sticky bits included.
// Call it once the contents are written: writing and a change of owner clear set-id bits and
// capabilities. False, with errno set, when any of it could not be given, a set-group-ID bit
// that the system dropped without a word included (EPERM).
bool keepFileOf(int old, int file);

} // namespace tickets
