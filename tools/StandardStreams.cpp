// The commands' console over the process's standard streams, the same on every system.
#include "tools/CommandLine.h"

#include "StandardStreamsNative.h"

#include <cerrno>

namespace tools {

Console Console::standard()
{
    using streams::Stream;
    return Console([](QByteArrayView bytes) { return streams::writeAll(Stream::Output, bytes); },
                   [](QByteArrayView bytes) { return streams::writeAll(Stream::Error, bytes); },
                   [] {
                       // A file system may report a failed write only when the file is
                       // closed. Standard output closed from the start is no loss.
                       const int error = streams::closeOutput();
                       return error == EBADF ? 0 : error;
                   });
}

} // namespace tools
