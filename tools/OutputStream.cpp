// An --output written as it is made: into an unnamed new file in the output's folder, which
// takes the name at the end, or straight into a pipe, a device or the file the shell opened.
// A file that must stay the same file (other names, an owner the new file cannot be given)
// gets the complete new file's bytes copied in at the end, as writeOutput() writes it in place.
#include "tools/OutputStream.h"

#include "platform/FileCallsPosix.h"
#include "register/FileDescriptor.h"
#include "register/PendingFile.h"
#include "register/RegisterPlace.h"
#include "tools/FileName.h"
#include "tools/ToolText.h"

#include <QByteArray>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tools {

using tickets::FileDescriptor;
using tickets::PendingFile;
using tickets::RegisterPlace;

namespace {

const QString kCannotWrite = QStringLiteral("Не удалось записать");

bool nameIsALink(const RegisterPlace &place)
{
    struct stat status;
    return ::fstatat(place.folder(), place.name().constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISLNK(status.st_mode);
}

// Copies the whole of from into to, from to's position on.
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

} // namespace

struct OutputStream::Native
{
    enum class Kind {
        New, // no file had the name
        Replace, // a regular file, replaced if it may be, else written in place
        InPlace, // a file with other names: written in place
        Stream, // a pipe, a character device, or a file only a link of the kernel's leads to
    };
    RegisterPlace place;
    Kind kind = Kind::New;
    std::optional<PendingFile> pending;
    FileDescriptor stream;

    explicit Native(RegisterPlace found)
        : place(std::move(found))
    {
    }

    // The complete new file's bytes into the file found, which stays the same file.
    bool writeInPlace(int flags, bool sync)
    {
        FileDescriptor from = pending->reopenToRead();
        if (!from.isValid()) {
            errno = pending->error();
            return false;
        }
        FileDescriptor to = place.reopen(O_WRONLY | flags);
        return to.isValid() && copyInto(from.get(), to.get())
            && (!sync || platform::files::fsync(to.get()) == 0) && to.close();
    }
};

OutputStream::OutputStream(QString path)
    : m_path(std::move(path))
{
}

OutputStream::~OutputStream() = default;

bool OutputStream::fail(int error)
{
    m_error = fileMessage(kCannotWrite, m_path, error);
    return false;
}

bool OutputStream::open()
{
    m_native = std::make_unique<Native>(RegisterPlace::findPath(fileNameBytes(m_path)));
    Native &native = *m_native;
    const RegisterPlace &place = native.place;
    switch (place.found()) {
    case RegisterPlace::Found::LinkRefused:
        m_error
            = QStringLiteral("%1 %2: %3").arg(kCannotWrite, quoted(m_path), linkRefusedReason());
        return false;
    case RegisterPlace::Found::Unreachable:
        return fail(place.error());
    case RegisterPlace::Found::Missing:
        native.kind = Native::Kind::New;
        break;
    case RegisterPlace::Found::File:
        // A file that only a link of the kernel's leads to (/dev/stdout sent to a file) is what
        // the shell opened for this command, emptied by ">" or kept by ">>": the output goes at
        // its end as it is made, as into a pipe. A file with other names stays the same file
        // to everyone who has it.
        if (nameIsALink(place)) {
            native.kind = Native::Kind::Stream;
            native.stream = place.reopen(O_WRONLY | O_APPEND);
            return native.stream.isValid() || fail(errno);
        }
        native.kind = place.status().st_nlink == 1 ? Native::Kind::Replace : Native::Kind::InPlace;
        break;
    case RegisterPlace::Found::NotARegister: {
        const mode_t type = place.status().st_mode & S_IFMT;
        if (type == S_IFDIR)
            return fail(EISDIR);
        if (type != S_IFIFO && type != S_IFCHR) {
            m_error = QStringLiteral("%1 %2: это не обычный файл, не канал и не символьное "
                                     "устройство")
                          .arg(kCannotWrite, quoted(m_path));
            return false;
        }
        native.kind = Native::Kind::Stream;
        native.stream = place.reopen(O_WRONLY);
        return native.stream.isValid() || fail(errno);
    }
    }
    native.pending.emplace(place);
    // Private until it is complete: the mode it ends with is given at the end.
    if (!native.pending->open(native.kind == Native::Kind::New ? 0666 : 0600))
        return fail(native.pending->error());
    return true;
}

bool OutputStream::write(QByteArrayView bytes)
{
    if (!m_native)
        return false;
    if (m_native->kind == Native::Kind::Stream)
        return tickets::writeAll(m_native->stream.get(), bytes) || fail(errno);
    return m_native->pending->write(bytes) || fail(m_native->pending->error());
}

bool OutputStream::rewritable() const
{
    return m_native && m_native->kind != Native::Kind::Stream;
}

bool OutputStream::writeAt(quint64 offset, QByteArrayView bytes)
{
    if (!rewritable())
        return false;
    return m_native->pending->writeAt(off_t(offset), bytes) || fail(m_native->pending->error());
}

bool OutputStream::commit()
{
    if (!m_native)
        return false;
    Native &native = *m_native;
    switch (native.kind) {
    case Native::Kind::Stream:
        return native.stream.close() || fail(errno);
    case Native::Kind::New:
        return native.pending->commitReplace() == PendingFile::Replaced::Done
            || fail(native.pending->error());
    case Native::Kind::Replace:
        if (native.pending->keepFileAt(native.place)) {
            return native.pending->commitReplace() == PendingFile::Replaced::Done
                || fail(native.pending->error());
        }
        // An owner or group the new file cannot be given: the old file is written in place.
        if (native.pending->error() != EPERM && native.pending->error() != EINVAL)
            return fail(native.pending->error());
        return native.writeInPlace(O_TRUNC, true) || fail(errno);
    case Native::Kind::InPlace:
        return native.writeInPlace(O_TRUNC, true) || fail(errno);
    }
    return false;
}

} // namespace tools
