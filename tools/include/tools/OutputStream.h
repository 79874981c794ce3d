// What a command makes for its --output, written as it is made, so that memory holds none of
// it, as a careful shell's ">" would write it: a regular file is replaced only once the new one
// is complete, keeping its mode, owner and group; a file with other names, or one the new file
// cannot take the place of, is written in place from the complete new one; a named pipe, a
// character device or the file the shell opened for /dev/stdout takes the bytes as they come;
// a new file gets 0666 less the umask. A link is followed by the register's rule; anything
// else is refused. Until commit(), the new file has no name, and a stream not committed leaves
// everything as it was (what a pipe has taken is gone).
#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>

namespace tools {

enum class OutputTarget; // what path names

class OutputStream
{
public:
    explicit OutputStream(QString path);
    ~OutputStream();
    OutputStream(const OutputStream &) = delete;
    OutputStream &operator=(const OutputStream &) = delete;

    // Finds what path names and makes the new file; false with a message in error().
    bool open();
    // Adds bytes at the end; false with a message in error().
    bool write(QByteArrayView bytes);
    // Whether bytes written may be written again: a new file of our own, not a pipe.
    bool rewritable() const;
    // Writes bytes over what was written at offset; only where rewritable().
    bool writeAt(quint64 offset, QByteArrayView bytes);
    // Makes the new file what path names, synced; false with a message in error().
    bool commit();

    // Why the last call failed, for the user.
    const QString &error() const { return m_error; }

    struct Native; // the system's side

private:
    bool fail(int error);
    bool refuse(const QString &reason);
    bool streams() const;

    QString m_path;
    QString m_error;
    std::unique_ptr<Native> m_native; // once open() has succeeded
    OutputTarget m_target {}; // what open() found
};

} // namespace tools
