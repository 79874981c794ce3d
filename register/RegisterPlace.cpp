// Where base.dat really is, for every system: how a folder and a name make a path, which
// links are followed, and which kind of place can hold a register. The walk along the path is in
// RegisterPlacePosix.cpp and RegisterPlaceWindows.cpp.
#include "register/RegisterPlace.h"

namespace tickets {

RegisterPlace RegisterPlace::find(const QByteArray &folder, const QByteArray &name)
{
    return findPath((folder.isEmpty() ? QByteArray(".") : folder) + '/' + name);
}

// Root's links (/dev/stdout, /dev/fd) are followed too: root could write whatever they lead
// to without them, so they lead no one to a file its maker could not reach.
bool RegisterPlace::linkFollowed(bool ofTheUser, bool ofRoot, bool ofTheTargetsOwner)
{
    return ofTheUser || ofRoot || ofTheTargetsOwner;
}

RegisterPlace::Found RegisterPlace::kindOf(const struct stat &status)
{
    return S_ISREG(status.st_mode) ? Found::File : Found::NotARegister;
}

} // namespace tickets
