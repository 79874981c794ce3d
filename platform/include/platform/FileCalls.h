// The one way the program and tolvik-register change files and folders: every write, sync,
// new name, removal and change of size, owner, mode or attribute goes through the calls
// installed here. They are the system's own; a test puts in calls of its own that watch
// them, to learn what a power cut at any moment would leave on the disk.
#pragma once

#include <QtGlobal>

namespace platform {

// The calls themselves, one class for each system (FileCallsPosix.h, FileCallsWindows.h).
class FileCalls;

// The calls in use: the system's unless a test installed others.
FileCalls &fileCalls();
// calls must outlive their use; null puts the system's back.
void installFileCalls(FileCalls *calls);

// The most that one call writes; a longer write is handed over as several calls in order, as
// a system may take it. Zero (the default) hands over each write whole.
qint64 writePiece();
void setWritePiece(qint64 bytes);

} // namespace platform
