// The system's side of an --output on POSIX: what the path names, reached by the register's
// walk of links; the new file unnamed (O_TMPFILE) in the output's folder until it is linked in
// by rename over the old name; a pipe, a device or the file the shell opened written through
// a descriptor of its own.
#include "OutputStreamNative.h"

#include "platform/FileCallsPosix.h"
#include "register/FileDescriptor.h"
#include "register/PendingFile.h"
#include "register/RegisterPlace.h"
#include "tools/FileName.h"

#include <QByteArray>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tools {
namespace {

using tickets::FileDescriptor;
using tickets::PendingFile;
using tickets::RegisterPlace;

// Whether the name itself is a symbolic link, of the kind the kernel keeps in /proc and /dev
// (/dev/stdout): the link rule lets only those through to a file.
bool nameIsALink(const RegisterPlace &place)
{
    struct stat status;
    return ::fstatat(place.folder(), place.name().constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISLNK(status.st_mode);
}

// Copies the whole of from into to, from to's offset on.
bool copyInto(int from, int to)
{
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), size_t(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!tickets::writeAll(to, buffer.constData(), got))
            return false;
    }
}

class PosixOutput final : public OutputStream::Native
{
public:
    explicit PosixOutput(RegisterPlace place)
        : m_place(std::move(place))
    {
    }

    OutputTarget find() override
    {
        switch (m_place.found()) {
        case RegisterPlace::Found::LinkRefused:
            return OutputTarget::LinkRefused;
        case RegisterPlace::Found::Unreachable:
            m_error = m_place.error();
            return OutputTarget::Unreachable;
        case RegisterPlace::Found::Missing:
            return OutputTarget::Missing;
        case RegisterPlace::Found::File:
            // The file the shell opened for this command, emptied by ">" or kept by ">>",
            // reached through /dev/stdout or /proc/self/fd.
            if (nameIsALink(m_place)) {
                m_append = true;
                return OutputTarget::Stream;
            }
            return m_place.status().st_nlink == 1 ? OutputTarget::File : OutputTarget::LinkedFile;
        case RegisterPlace::Found::NotARegister:
            break;
        }
        switch (m_place.status().st_mode & S_IFMT) {
        case S_IFDIR:
            return OutputTarget::Folder;
        case S_IFIFO:
        case S_IFCHR:
            return OutputTarget::Stream;
        default:
            return OutputTarget::Other;
        }
    }

    bool openStream() override
    {
        m_stream = m_place.reopen(O_WRONLY | (m_append ? O_APPEND : 0));
        return m_stream.isValid() || failed(errno);
    }

    bool writeStream(QByteArrayView bytes) override
    {
        return tickets::writeAll(m_stream.get(), bytes) || failed(errno);
    }

    bool closeStream() override { return m_stream.close() || failed(errno); }

    bool openPending(OutputTarget found) override
    {
        m_pending.emplace(m_place);
        return m_pending->open(found == OutputTarget::Missing ? 0666 : 0600) || pendingFailed();
    }

    bool writePending(QByteArrayView bytes) override
    {
        return m_pending->write(bytes) || pendingFailed();
    }

    bool writePendingAt(quint64 offset, QByteArrayView bytes) override
    {
        return m_pending->writeAt(off_t(offset), bytes) || pendingFailed();
    }

    Placed putInPlace(OutputTarget found) override
    {
        // EPERM and EINVAL: an owner or group this user may not give, or one the file system
        // cannot hold.
        if (found == OutputTarget::File && !m_pending->keepFileAt(m_place)) {
            pendingFailed();
            return m_error == EPERM || m_error == EINVAL ? Placed::OwnerNotGiven : Placed::Failed;
        }
        if (m_pending->commitReplace() == PendingFile::Replaced::Done)
            return Placed::Done;
        pendingFailed();
        return Placed::Failed;
    }

    bool copyIntoFound() override
    {
        FileDescriptor from = m_pending->reopenToRead();
        if (!from.isValid())
            return pendingFailed();
        FileDescriptor to = m_place.reopen(O_WRONLY | O_TRUNC);
        return (to.isValid() && copyInto(from.get(), to.get())
                && platform::files::fsync(to.get()) == 0 && to.close())
            || failed(errno);
    }

    int error() const override { return m_error; }

private:
    bool failed(int error)
    {
        m_error = error;
        return false;
    }
    bool pendingFailed() { return failed(m_pending->error()); }

    const RegisterPlace m_place;
    bool m_append = false;
    FileDescriptor m_stream;
    std::optional<PendingFile> m_pending;
    int m_error = 0;
};

} // namespace

std::unique_ptr<OutputStream::Native> OutputStream::Native::forPath(const QString &path)
{
    return std::make_unique<PosixOutput>(RegisterPlace::findPath(fileNameBytes(path)));
}

QString deviceWritten()
{
    return QStringLiteral("символьное устройство");
}

} // namespace tools
