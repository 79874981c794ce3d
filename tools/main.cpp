// tolvik-register: the register's tickets out to a spreadsheet, its check, its backup copies
// and their restore, from the command line and without a display.
#include "tools/CommandLine.h"

#include <QCoreApplication>

#include <csignal>

int main(int argc, char **argv)
{
    // A reader that stops reading the exported table ends the export with an error
    // status, not with a signal.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    return tools::runCommand(QCoreApplication::arguments().mid(1), tools::Console::standard());
}
