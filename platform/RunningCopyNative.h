// What the channel between copies of the program needs of the system, behind one small
// interface: a file for POSIX (a local socket) and one for Windows (a named pipe).
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace platform::runningcopy {

// The one request a later copy makes.
inline constexpr char kBringForward = 'F';

// The same bytes for every name that reaches the folder (links, other spellings); empty when
// the system cannot tell.
QByteArray folderIdentity(const QString &folder);

// The place of the channel named name (a short name of letters and digits); empty when there
// is none.
QString channelAddress(const QByteArray &name);

class NativeListener
{
public:
    virtual ~NativeListener() = default;
};

// Opens the channel at address; each request byte received is handed to received. Null when
// the channel could not be opened.
std::unique_ptr<NativeListener> listen(const QString &address, std::function<void(char)> received);

// Sends request to the listener at address, first letting it take the foreground where the
// system asks for that. Waits at most waitMilliseconds for a listener that is busy.
bool send(const QString &address, char request, int waitMilliseconds);

} // namespace platform::runningcopy
