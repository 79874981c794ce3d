// Which file calls are in use, and the size of the pieces writes are handed over in.
#include "platform/FileCalls.h"

#ifdef _WIN32
#include "platform/FileCallsWindows.h"
#else
#include "platform/FileCallsPosix.h"
#endif

#include <atomic>

namespace platform {
namespace {

// Set by tests before the calls they watch, read by every call: atomics, so that the
// workbook's other threads see them as they were set.
std::atomic<FileCalls *> installed {nullptr};
std::atomic<qint64> piece {0};

} // namespace

// The system's own calls, one object for the whole program.
FileCalls &FileCalls::system()
{
    static FileCalls calls;
    return calls;
}

FileCalls &fileCalls()
{
    FileCalls *const calls = installed.load(std::memory_order_acquire);
    return calls ? *calls : FileCalls::system();
}

void installFileCalls(FileCalls *calls)
{
    installed.store(calls, std::memory_order_release);
}

qint64 writePiece()
{
    return piece.load(std::memory_order_relaxed);
}

void setWritePiece(qint64 bytes)
{
    piece.store(qMax<qint64>(bytes, 0), std::memory_order_relaxed);
}

} // namespace platform
