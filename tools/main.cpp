// tolvik-register: the register's tickets out to a spreadsheet, its check, its backup copies
// and their restore, from the command line and without a display.
#include "tools/CommandLine.h"
#include "tools/FileName.h"

#include <QCoreApplication>

#include <cerrno>
#include <csignal>
#include <fcntl.h>

namespace {

// A standard stream the caller closed would lend its number to the next file opened, and the
// report would be written into that file. Each closed one gets /dev/null read-only in its
// place, so that a write to it still fails and is reported as lost output.
void holdStandardStreams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            ::open("/dev/null", O_RDONLY); // takes the lowest free number: fd
    }
}

} // namespace

int main(int argc, char **argv)
{
    holdStandardStreams();
    // A reader that stops reading the exported table ends the export with an error
    // status, not with a signal.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    // The arguments as they came: a file name need not be valid UTF-8.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << tools::textOfFileName(argv[i]);
    return tools::runCommand(arguments, tools::Console::standard());
}
