// Ignoring SIGXFSZ, so that a write past the file size limit fails instead of ending the
// process.
#include "platform/FileSizeLimit.h"

#include <csignal>

namespace platform {

void failWritesPastSizeLimit()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

} // namespace platform
