// A file descriptor that is closed with its owner, and whole writes to one, for the POSIX file
// code of the program and of tolvik-register.
#pragma once

#include "platform/DescriptorWrite.h"

#include <QByteArrayView>

#include <cerrno>
#include <utility>

#include <unistd.h>

namespace tickets {

class FileDescriptor
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor)
        : m_descriptor(descriptor)
    {
    }
    ~FileDescriptor()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    FileDescriptor(FileDescriptor &&other) noexcept
        : m_descriptor(std::exchange(other.m_descriptor, -1))
    {
    }
    FileDescriptor &operator=(FileDescriptor &&other) noexcept
    {
        std::swap(m_descriptor, other.m_descriptor);
        return *this;
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const { return m_descriptor; }
    bool isValid() const { return m_descriptor >= 0; }
    // Hands the descriptor over to the caller, who closes it.
    int release() { return std::exchange(m_descriptor, -1); }

    // Closes now and says whether the system reported the file written (a network file
    // system may report a failed write only here).
    bool close()
    {
        const int descriptor = std::exchange(m_descriptor, -1);
        return descriptor < 0 || ::close(descriptor) == 0;
    }

private:
    int m_descriptor = -1;
};

// Writes all of data at the file's position, which moves on. False on any failure, with errno
// saying why; a write that takes no byte is a full device.
inline bool writeAll(int file, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = platform::files::write(file, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return false;
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

inline bool writeAll(int file, QByteArrayView bytes)
{
    return writeAll(file, bytes.data(), bytes.size());
}

} // namespace tickets
