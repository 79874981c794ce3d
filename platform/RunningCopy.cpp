// The rules of the channel between copies of the program: its name, taken from the register
// the copies share, and its single request.
//
// The name comes from where the register really is, its links followed, and from the
// identity of the folder that holds it, never from a window's caption, which every copy
// shows alike. Two copies that reach one register by different names meet on one channel;
// copies on different registers never do. The channel carries one byte, the request to come
// forward, and the listener acts on nothing else: a later copy can ask for no more than a
// person clicking on the first copy's window could do.
#include "platform/RunningCopy.h"

#include "RunningCopyNative.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace platform {

namespace {

constexpr int kWaitForBusyListener = 1000;

// The channel's name: short, letters and digits only, the same for every copy on the register.
QByteArray channelName(const QString &registerName)
{
    const QFileInfo named(registerName);
    QFileInfo real(named.canonicalFilePath());
    if (real.filePath().isEmpty()) // not there yet, or a link to nothing: where it would be
        real = QFileInfo(QDir(named.absolutePath()).canonicalPath(), named.fileName());
    const QString folder = real.absolutePath();
    QByteArray identity = runningcopy::folderIdentity(folder);
    if (identity.isEmpty())
        identity = QDir::cleanPath(folder).toUtf8();
    identity += '/' + real.fileName().toUtf8();
    const QByteArray digest
        = QCryptographicHash::hash("Tolvik register " + identity, QCryptographicHash::Sha256);
    return "tolvik-" + digest.toHex().left(32);
}

} // namespace

QString runningCopyAddress(const QString &registerName)
{
    return runningcopy::channelAddress(channelName(registerName));
}

RunningCopyListener::RunningCopyListener(const QString &registerName,
                                         std::function<void()> forwardRequested)
{
    const QString address = runningCopyAddress(registerName);
    if (address.isEmpty())
        return;
    m_native = runningcopy::listen(address,
                                   [forwardRequested = std::move(forwardRequested)](char request) {
                                       if (request == runningcopy::kBringForward)
                                           forwardRequested();
                                   });
}

RunningCopyListener::~RunningCopyListener() = default;

bool askRunningCopyForward(const QString &registerName)
{
    const QString address = runningCopyAddress(registerName);
    return !address.isEmpty()
        && runningcopy::send(address, runningcopy::kBringForward, kWaitForBusyListener);
}

} // namespace platform
