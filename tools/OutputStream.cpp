// The rules of an --output written as it is made: what each kind of file found under the
// output's name is, how it is written, and what the user is told when it cannot be.
//
// A regular file is written as a new file beside it, which takes its name only once it is
// complete and synced, so that a failure or a kill leaves the old file whole. A file that must
// stay the same file (one with other hard links, or one whose owner or group the new file
// cannot be given) gets the complete new file's bytes copied in at the end instead. A pipe, a
// device or the file the shell opened for /dev/stdout is what the user reads from: it takes
// the bytes as they are made.
#include "tools/OutputStream.h"

#include "OutputStreamNative.h"
#include "tools/FileName.h"
#include "tools/ToolText.h"

#include <cerrno>

namespace tools {
namespace {

const QString kCannotWrite = QStringLiteral("Не удалось записать");

} // namespace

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

bool OutputStream::refuse(const QString &reason)
{
    m_error = QStringLiteral("%1 %2: %3").arg(kCannotWrite, quoted(m_path), reason);
    return false;
}

bool OutputStream::streams() const
{
    return m_target == OutputTarget::Stream;
}

bool OutputStream::open()
{
    m_native.reset();
    std::unique_ptr<Native> native = Native::forPath(m_path);
    m_target = native->find();
    switch (m_target) {
    case OutputTarget::LinkRefused:
        return refuse(linkRefusedReason());
    case OutputTarget::Unreachable:
        return fail(native->error());
    case OutputTarget::Folder:
        return fail(EISDIR);
    case OutputTarget::Other:
        return refuse(QStringLiteral("это не обычный файл, не канал и не %1").arg(deviceWritten()));
    case OutputTarget::Stream:
        if (!native->openStream())
            return fail(native->error());
        break;
    case OutputTarget::Missing:
    case OutputTarget::File:
    case OutputTarget::LinkedFile:
        if (!native->openPending(m_target))
            return fail(native->error());
        break;
    }
    m_native = std::move(native);
    return true;
}

bool OutputStream::write(QByteArrayView bytes)
{
    if (!m_native)
        return false;
    const bool written = streams() ? m_native->writeStream(bytes) : m_native->writePending(bytes);
    return written || fail(m_native->error());
}

bool OutputStream::rewritable() const
{
    return m_native && !streams();
}

bool OutputStream::writeAt(quint64 offset, QByteArrayView bytes)
{
    if (!rewritable())
        return false;
    return m_native->writePendingAt(offset, bytes) || fail(m_native->error());
}

bool OutputStream::commit()
{
    if (!m_native)
        return false;
    Native &native = *m_native;
    switch (m_target) {
    case OutputTarget::Stream:
        return native.closeStream() || fail(native.error());
    case OutputTarget::Missing:
    case OutputTarget::File:
        switch (native.putInPlace(m_target)) {
        case Placed::Done:
            return true;
        case Placed::Failed:
            return fail(native.error());
        case Placed::OwnerNotGiven:
            // The old file keeps its owner and group by being written in place.
            break;
        }
        [[fallthrough]];
    case OutputTarget::LinkedFile:
        return native.copyIntoFound() || fail(native.error());
    default:
        return false;
    }
}

} // namespace tools
