// What opening a file to read it needs of the system, behind one small interface: a POSIX
// descriptor (RegisterInputPosix.cpp), or a Windows handle that the C runtime's descriptor
// carries (RegisterInputWindows.cpp). The refusals and their messages are RegisterInput.cpp's.
#pragma once

#include <QString>

#include <sys/types.h>

namespace tools::input {

// What the system tells of an open file, before any read.
struct OpenFile
{
    enum class Kind {
        Regular,
        Folder,
        Other, // a pipe, a device, a console, or what cannot be told
    };
    Kind kind = Kind::Other;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    qint64 size = 0;
};

OpenFile describe(int fd);

// A descriptor of path opened read-only without waiting for a writer, shared as the program
// shares the register; -1 with *error set to the error number.
int openReadOnly(const QString &path, int *error);

} // namespace tools::input
