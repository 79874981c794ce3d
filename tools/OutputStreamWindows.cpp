// An --output written as it is made on Windows: into the pending file beside the output,
// which takes its place at the end by ReplaceFileW (MoveFileExW when there was none), or
// straight into a console, NUL or a pipe. A file with other hard links gets the complete
// pending file's bytes copied in at the end, so that it stays the same file to all of them.
#include "tools/OutputStream.h"

#include "platform/FileCallsWindows.h"
#include "register/LinkRule.h"
#include "register/NativeFile.h"
#include "tools/FileName.h"
#include "tools/ToolText.h"

#include <QByteArray>

#include <cerrno>
#include <optional>

#include <windows.h>

namespace tools {

using tickets::NativeHandle;

namespace {

const QString kCannotWrite = QStringLiteral("Не удалось записать");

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

} // namespace

struct OutputStream::Native
{
    enum class Kind {
        New,
        Replace,
        InPlace, // a file with other hard links
        Stream, // a console, NUL or a pipe
    };
    Kind kind = Kind::New;
    std::wstring target;
    std::optional<NativeHandle> existing; // the file found, for Stream and InPlace
    std::optional<NativeHandle> pending;
    bool committed = false;

    ~Native()
    {
        if (kind != Kind::Stream && !committed) {
            pending.reset();
            platform::files::DeleteFileW(tickets::pendingPath(target).c_str());
        }
    }

    bool writeInPlace()
    {
        if (!pending->close())
            return false;
        NativeHandle from(CreateFileW(tickets::pendingPath(target).c_str(), GENERIC_READ, 0,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        HANDLE to = existing->get();
        return from.isValid() && seekTo(to, 0, FILE_BEGIN) && copyInto(from.get(), to)
            && platform::files::SetEndOfFile(to) && platform::files::FlushFileBuffers(to)
            && existing->close();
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
    const auto failWindows = [this] {
        return fail(tickets::errnoOfWindowsError(GetLastError()));
    };
    if (!tickets::refusedLinkOnTheWay(m_path).isEmpty()) {
        m_error
            = QStringLiteral("%1 %2: %3").arg(kCannotWrite, quoted(m_path), linkRefusedReason());
        return false;
    }
    m_native = std::make_unique<Native>();
    Native &native = *m_native;
    native.target = tickets::followedPath(m_path).toStdWString();
    const DWORD attributes = GetFileAttributesW(native.target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return fail(EISDIR);
    // Opened without emptying it, to learn what it is.
    native.existing.emplace(platform::files::CreateFileW(
        native.target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    const NativeHandle &existing = *native.existing;
    if (!existing.isValid()) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND)
            return failWindows();
        native.kind = Native::Kind::New;
    } else {
        const DWORD type = GetFileType(existing.get());
        BY_HANDLE_FILE_INFORMATION info;
        if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
            native.kind = Native::Kind::Stream;
            return true;
        }
        if (type != FILE_TYPE_DISK || !GetFileInformationByHandle(existing.get(), &info)) {
            m_error = QStringLiteral("%1 %2: это не обычный файл, не канал и не устройство")
                          .arg(kCannotWrite, quoted(m_path));
            return false;
        }
        native.kind = info.nNumberOfLinks > 1 ? Native::Kind::InPlace : Native::Kind::Replace;
    }
    if (native.kind != Native::Kind::InPlace)
        native.existing.reset();
    tickets::finishInterruptedReplace(native.target);
    native.pending.emplace(tickets::createPending(native.target));
    return native.pending->isValid() || failWindows();
}

bool OutputStream::write(QByteArrayView bytes)
{
    if (!m_native)
        return false;
    HANDLE into = m_native->kind == Native::Kind::Stream ? m_native->existing->get()
                                                         : m_native->pending->get();
    return tickets::writeWhole(into, bytes) || fail(tickets::errnoOfWindowsError(GetLastError()));
}

bool OutputStream::rewritable() const
{
    return m_native && m_native->kind != Native::Kind::Stream;
}

bool OutputStream::writeAt(quint64 offset, QByteArrayView bytes)
{
    if (!rewritable())
        return false;
    HANDLE file = m_native->pending->get();
    return (seekTo(file, qint64(offset), FILE_BEGIN) && tickets::writeWhole(file, bytes)
            && seekTo(file, 0, FILE_END))
        || fail(tickets::errnoOfWindowsError(GetLastError()));
}

bool OutputStream::commit()
{
    if (!m_native)
        return false;
    Native &native = *m_native;
    bool done = false;
    switch (native.kind) {
    case Native::Kind::Stream:
        return native.existing->close() || fail(tickets::errnoOfWindowsError(GetLastError()));
    case Native::Kind::New:
    case Native::Kind::Replace:
        done = platform::files::FlushFileBuffers(native.pending->get()) && native.pending->close()
            && tickets::putInPlace(native.target, native.kind == Native::Kind::Replace);
        break;
    case Native::Kind::InPlace:
        done = native.writeInPlace();
        break;
    }
    if (!done)
        return fail(tickets::errnoOfWindowsError(GetLastError()));
    native.committed = native.kind != Native::Kind::InPlace;
    return true;
}

} // namespace tools
