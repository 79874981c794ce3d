// The system's side of an --output on Windows: what the path names, opened without emptying it
// to learn what it is; the new file written as the pending file beside it, which takes its
// place by ReplaceFileW, keeping its attributes and access list (MoveFileExW when there was
// none); a console, NUL or a pipe written through the handle that found it.
#include "OutputStreamNative.h"

#include "platform/FileCallsWindows.h"
#include "register/LinkRule.h"
#include "register/NativeFile.h"

#include <QByteArray>

#include <optional>

#include <windows.h>

namespace tools {
namespace {

using tickets::NativeHandle;

bool seekTo(HANDLE file, qint64 offset, DWORD from)
{
    LARGE_INTEGER to;
    to.QuadPart = offset;
    return SetFilePointerEx(file, to, nullptr, from);
}

bool copyInto(HANDLE from, HANDLE to)
{
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(from, buffer.data(), DWORD(buffer.size()), &got, nullptr))
            return false;
        if (got == 0)
            return true;
        if (!tickets::writeWhole(to, QByteArrayView(buffer.constData(), got)))
            return false;
    }
}

class WindowsOutput final : public OutputStream::Native
{
public:
    explicit WindowsOutput(const QString &path)
        : m_path(path)
    {
    }

    // A stream that was not committed deletes its pending file.
    ~WindowsOutput() override
    {
        if (m_pending && !m_placed) {
            m_pending.reset();
            platform::files::DeleteFileW(tickets::pendingPath(m_target).c_str());
        }
    }

    OutputTarget find() override
    {
        if (!tickets::refusedLinkOnTheWay(m_path).isEmpty())
            return OutputTarget::LinkRefused;
        m_target = tickets::followedPath(m_path).toStdWString();
        const DWORD attributes = GetFileAttributesW(m_target.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return OutputTarget::Folder;
        // Opened without emptying it, to learn what it is.
        m_found.emplace(platform::files::CreateFileW(
            m_target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!m_found->isValid()) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND)
                return OutputTarget::Missing;
            m_error = tickets::errnoOfWindowsError(error);
            return OutputTarget::Unreachable;
        }
        const DWORD type = GetFileType(m_found->get());
        if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE)
            return OutputTarget::Stream;
        BY_HANDLE_FILE_INFORMATION info;
        if (type != FILE_TYPE_DISK || !GetFileInformationByHandle(m_found->get(), &info))
            return OutputTarget::Other;
        return info.nNumberOfLinks > 1 ? OutputTarget::LinkedFile : OutputTarget::File;
    }

    // The handle find() opened is the stream.
    bool openStream() override { return true; }

    bool writeStream(QByteArrayView bytes) override
    {
        return tickets::writeWhole(m_found->get(), bytes) || failed();
    }

    bool closeStream() override { return m_found->close() || failed(); }

    bool openPending(OutputTarget found) override
    {
        // Only a file that is written in place stays open meanwhile.
        if (found != OutputTarget::LinkedFile)
            m_found.reset();
        tickets::finishInterruptedReplace(m_target);
        m_pending.emplace(tickets::createPending(m_target));
        return m_pending->isValid() || failed();
    }

    bool writePending(QByteArrayView bytes) override
    {
        return tickets::writeWhole(m_pending->get(), bytes) || failed();
    }

    bool writePendingAt(quint64 offset, QByteArrayView bytes) override
    {
        const HANDLE file = m_pending->get();
        return (seekTo(file, qint64(offset), FILE_BEGIN) && tickets::writeWhole(file, bytes)
                && seekTo(file, 0, FILE_END))
            || failed();
    }

    Placed putInPlace(OutputTarget found) override
    {
        m_placed = platform::files::FlushFileBuffers(m_pending->get()) && m_pending->close()
            && tickets::putInPlace(m_target, found == OutputTarget::File);
        if (m_placed)
            return Placed::Done;
        failed();
        return Placed::Failed;
    }

    bool copyIntoFound() override
    {
        if (!m_pending->close())
            return failed();
        NativeHandle from(CreateFileW(tickets::pendingPath(m_target).c_str(), GENERIC_READ, 0,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        const HANDLE to = m_found->get();
        return (from.isValid() && seekTo(to, 0, FILE_BEGIN) && copyInto(from.get(), to)
                && platform::files::SetEndOfFile(to) && platform::files::FlushFileBuffers(to)
                && m_found->close())
            || failed();
    }

    int error() const override { return m_error; }

private:
    bool failed()
    {
        m_error = tickets::errnoOfWindowsError(GetLastError());
        return false;
    }

    QString m_path;
    std::wstring m_target;
    std::optional<NativeHandle> m_found; // what the path names, while it is written into
    std::optional<NativeHandle> m_pending;
    bool m_placed = false;
    int m_error = 0;
};

} // namespace

std::unique_ptr<OutputStream::Native> OutputStream::Native::forPath(const QString &path)
{
    return std::make_unique<WindowsOutput>(path);
}

QString deviceWritten()
{
    return QStringLiteral("устройство");
}

} // namespace tools
