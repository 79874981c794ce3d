// Where base.dat really is, for every system: how a folder and a name make a path, and which
// kind of place can hold a register. The walk along the path is in RegisterPlacePosix.cpp and
// RegisterPlaceWindows.cpp.
#include "register/RegisterPlace.h"

namespace tickets {

RegisterPlace RegisterPlace::find(const QByteArray &folder, const QByteArray &name)
{
    return findPath((folder.isEmpty() ? QByteArray(".") : folder) + '/' + name);
}

RegisterPlace::Found RegisterPlace::kindOf(const struct stat &status)
{
    return S_ISREG(status.st_mode) ? Found::File : Found::NotARegister;
}

} // namespace tickets
