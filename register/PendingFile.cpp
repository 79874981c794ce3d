// The pending file for every system: what a pending file that never took its final name
// leaves (nothing), and how a failed step is told. Making, writing and naming the file are
// the system's own calls, in PendingFilePosix.cpp and PendingFileWindows.cpp.
#include "register/PendingFile.h"

namespace tickets {

PendingFile::~PendingFile()
{
    discard();
}

bool PendingFile::fail(int error)
{
    m_error = error;
    return false;
}

} // namespace tickets
