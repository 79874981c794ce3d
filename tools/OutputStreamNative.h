// What OutputStream needs of the system, behind one small interface: POSIX descriptors and
// unnamed files (OutputStreamPosix.cpp), or Windows handles and ReplaceFileW
// (OutputStreamWindows.cpp). The rules (which kind of file is written how, the order of the
// steps, the messages) are OutputStream.cpp's.
#pragma once

#include "tools/OutputStream.h"

#include <QByteArrayView>
#include <QString>

#include <memory>

namespace tools {

// What the output's path names, as far as writing it goes.
enum class OutputTarget {
    LinkRefused, // a link on the way that the register's link rule does not follow
    Unreachable, // cannot be told: error() says why
    Missing, // no file has the name
    Folder,
    File, // a regular file under this name only
    LinkedFile, // a regular file with other names (hard links)
    Stream, // a pipe, a character device, or the file the shell opened, reached by /dev/stdout
    Other, // none of these
};

// What putting the complete new file under the output's name came to.
enum class Placed {
    Done,
    Failed, // error() says why
    // The new file cannot be given the old one's owner or group; nothing has changed.
    OwnerNotGiven,
};

struct OutputStream::Native
{
    virtual ~Native() = default;

    // The system's side for what path names, reached once, here; find() tells what it is.
    static std::unique_ptr<Native> forPath(const QString &path);

    virtual OutputTarget find() = 0;
    // Opens the Stream found, to write into it from the start or, for the file the shell
    // opened, at its end.
    virtual bool openStream() = 0;
    virtual bool writeStream(QByteArrayView bytes) = 0;
    virtual bool closeStream() = 0;

    // Makes the new file, without a name that others see, for the File or LinkedFile found
    // (private until it is complete: its mode is given at the end), or for a Missing one
    // (0666 less the umask).
    virtual bool openPending(OutputTarget found) = 0;
    virtual bool writePending(QByteArrayView bytes) = 0;
    // Writes over what was written at offset; the next writePending() still goes at the end.
    virtual bool writePendingAt(quint64 offset, QByteArrayView bytes) = 0;
    // Syncs the new file and gives it the output's name: over the old File, keeping its mode,
    // owner and group, or as the first file of that name.
    virtual Placed putInPlace(OutputTarget found) = 0;
    // Copies the complete new file's bytes into the file found, from its start, and cuts it
    // there and syncs it: it stays the same file to everyone who has it.
    virtual bool copyIntoFound() = 0;

    // The error number of the last step that failed, as the messages name it.
    virtual int error() const = 0;
};

// The kind of device that is written into, as the refusal of other kinds names it.
QString deviceWritten();

} // namespace tools
