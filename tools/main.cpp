// tolvik-register: the register's tickets out to a spreadsheet, its check, its backup copies
// and their restore, from the command line and without a display.
#include "platform/Clock.h"
#include "platform/FileSizeLimit.h"
#include "tools/CommandLine.h"
#include "tools/StandardStreams.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    platform::failWritesPastSizeLimit();
    tools::prepareStandardStreams();
    QCoreApplication app(argc, argv);
    return tools::runCommand(tools::commandArguments(argc, argv), tools::Console::standard(),
                             platform::Clock::system().now());
}
