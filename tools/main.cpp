// tolvik-register: the register's tickets out to a spreadsheet, its check, its backup copies
// and their restore, from the command line and without a display.
#include "tools/CommandLine.h"
#include "tools/FileName.h"

#include <QCoreApplication>

#include <csignal>

int main(int argc, char **argv)
{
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
