// The process's standard streams and command line as the commands need them, whatever the
// system: output that is exactly the bytes written, and the file names as the user typed
// them. Console::standard() writes through them.
#pragma once

#include <QStringList>

namespace tools {

// Before anything else runs.
void prepareStandardStreams();

// The arguments after the program's name, file names among them, without a loss.
QStringList commandArguments(int argc, char **argv);

} // namespace tools
