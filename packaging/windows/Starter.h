// What the small Windows starters share: the user's register folder, %USERPROFILE%\Tolvik,
// the folder of the starter itself, where the programs it starts lie, and starting them.
// Plain Win32, so that the starters need no libraries.
#pragma once

#include <string>

namespace starter {

// %USERPROFILE%\Tolvik of the user the process runs as; empty when Windows names no
// profile folder.
std::wstring registerFolder();

// The folder of the running program; empty when Windows does not say.
std::wstring ownFolder();

// One argument of a command line, read back as it is by the started program, whatever
// spaces it holds.
std::wstring quotedArgument(const std::wstring &argument);

// Starts program in folder with the arguments given after its own name; the process's
// handle, to wait on or close, or null when it could not be started. With output (an
// inheritable file handle), the program's standard output and error go there and its input
// is empty: a program started by a window program or a task has no standard handles of its
// own to write its report into.
void *startProgram(const std::wstring &program, const std::wstring &arguments,
                   const std::wstring &folder, unsigned long creationFlags, void *output = nullptr);

} // namespace starter
