// Standard streams by descriptor: closed ones held, a closed pipe an error and not a signal,
// the arguments' bytes kept whatever their encoding.
#include "StandardStreamsNative.h"

#include "register/FileDescriptor.h"
#include "tools/FileName.h"
#include "tools/StandardStreams.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tools {

void prepareStandardStreams()
{
    // The number of a standard stream the caller closed would be reused by the next open(),
    // and the report would be written into that file. Each closed one gets /dev/null read-only in
    // its place, so that a write to it still fails and is reported as lost output.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            ::open("/dev/null", O_RDONLY); // takes the lowest free number: fd
    }
    // A reader that stops reading the exported table ends the export with an error status,
    // not with a signal.
    std::signal(SIGPIPE, SIG_IGN);
}

QStringList commandArguments(int argc, char **argv)
{
    // The arguments as they came: a file name need not be valid UTF-8.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << textOfFileName(argv[i]);
    return arguments;
}

int streams::writeAll(Stream stream, QByteArrayView bytes)
{
    const int fd = stream == Stream::Output ? STDOUT_FILENO : STDERR_FILENO;
    return tickets::writeAll(fd, bytes) ? 0 : errno;
}

int streams::closeOutput()
{
    return ::close(STDOUT_FILENO) == 0 ? 0 : errno;
}

} // namespace tools
