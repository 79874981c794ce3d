// The channel between copies on POSIX: a local stream socket in the user's own runtime
// folder (which only the user may enter), open to the same user only.
#include "RunningCopyNative.h"

#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <map>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::runningcopy {

namespace {

bool toSocketAddress(const QString &address, sockaddr_un &socketAddress)
{
    const QByteArray path = QFile::encodeName(address);
    socketAddress = {};
    socketAddress.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof socketAddress.sun_path)
        return false;
    std::memcpy(socketAddress.sun_path, path.constData(), size_t(path.size()));
    return true;
}

uid_t peerUser(int connection)
{
#ifdef SO_PEERCRED
    ucred peer {};
    socklen_t length = sizeof peer;
    if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
        return uid_t(-1);
    return peer.uid;
#else
    uid_t user = uid_t(-1);
    gid_t group = gid_t(-1);
    return getpeereid(connection, &user, &group) == 0 ? user : uid_t(-1);
#endif
}

class PosixListener : public NativeListener
{
public:
    PosixListener(int socket, QByteArray path, std::function<void(char)> received)
        : m_socket(socket)
        , m_path(std::move(path))
        , m_received(std::move(received))
        , m_incoming(socket, QSocketNotifier::Read)
    {
        struct stat bound
        {
        };
        if (::stat(m_path.constData(), &bound) == 0) {
            m_device = bound.st_dev;
            m_inode = bound.st_ino;
        }
        QObject::connect(&m_incoming, &QSocketNotifier::activated, [this] { acceptAll(); });
    }

    ~PosixListener() override
    {
        m_connections.clear();
        ::close(m_socket);
        // The name is removed only while it is still this socket's.
        struct stat now
        {
        };
        if (::stat(m_path.constData(), &now) == 0 && now.st_dev == m_device
            && now.st_ino == m_inode)
            ::unlink(m_path.constData());
    }

private:
    struct Connection
    {
        int socket = -1;
        std::unique_ptr<QSocketNotifier> readable;
        ~Connection()
        {
            readable.reset();
            if (socket >= 0)
                ::close(socket);
        }
    };

    void acceptAll()
    {
        for (;;) {
            const int connection
                = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (connection < 0)
                return;
            if (peerUser(connection) != ::geteuid()) {
                ::close(connection);
                continue;
            }
            auto &kept = m_connections[connection];
            kept = std::make_unique<Connection>();
            kept->socket = connection;
            kept->readable = std::make_unique<QSocketNotifier>(connection, QSocketNotifier::Read);
            QObject::connect(kept->readable.get(), &QSocketNotifier::activated,
                             [this, connection] { readRequest(connection); });
        }
    }

    // One byte a connection: the request, or nothing when the other copy went first.
    void readRequest(int connection)
    {
        char request = 0;
        const ssize_t got = ::read(connection, &request, 1);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        m_connections.erase(connection);
        if (got == 1)
            m_received(request);
    }

    int m_socket;
    QByteArray m_path;
    std::function<void(char)> m_received;
    QSocketNotifier m_incoming;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::map<int, std::unique_ptr<Connection>> m_connections;
};

} // namespace

QByteArray folderIdentity(const QString &folder)
{
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(folder).constData(), &status) != 0)
        return {};
    return QByteArray::number(qulonglong(status.st_dev)) + ':'
        + QByteArray::number(qulonglong(status.st_ino));
}

QString channelAddress(const QByteArray &name)
{
    // Qt makes sure this folder is the user's own and closed to others, or gives none.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return {};
    return folder + u'/' + QString::fromLatin1(name) + QStringLiteral(".socket");
}

std::unique_ptr<NativeListener> listen(const QString &address, std::function<void(char)> received)
{
    sockaddr_un socketAddress;
    if (!toSocketAddress(address, socketAddress))
        return nullptr;
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listening < 0)
        return nullptr;
    const auto bindTo = [&] {
        return ::bind(listening, reinterpret_cast<const sockaddr *>(&socketAddress),
                      sizeof socketAddress)
            == 0;
    };
    // The caller holds the register, so a socket under this name is one that an ended copy
    // left behind.
    bool bound = bindTo();
    if (!bound && errno == EADDRINUSE && ::unlink(socketAddress.sun_path) == 0)
        bound = bindTo();
    if (!bound || ::chmod(socketAddress.sun_path, S_IRUSR | S_IWUSR) != 0
        || ::listen(listening, 8) != 0) {
        if (bound)
            ::unlink(socketAddress.sun_path);
        ::close(listening);
        return nullptr;
    }
    return std::make_unique<PosixListener>(listening, QByteArray(socketAddress.sun_path),
                                           std::move(received));
}

bool send(const QString &address, char request, int)
{
    // No system here keeps a process from the foreground, and a listener's backlog takes the
    // connection even while the listener is busy: nothing to wait for.
    sockaddr_un socketAddress;
    if (!toSocketAddress(address, socketAddress))
        return false;
    const int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (connection < 0)
        return false;
    const bool sent = ::connect(connection, reinterpret_cast<const sockaddr *>(&socketAddress),
                                sizeof socketAddress)
            == 0
        && ::write(connection, &request, 1) == 1;
    ::close(connection);
    return sent;
}

} // namespace platform::runningcopy
