// The program's own icon, the one its menu entry shows, for its windows and the taskbar.
#pragma once

#include <QIcon>

namespace resources {

// Every size the menu entry's icon is drawn in, compiled in, so that a window manager picks
// the one it shows without scaling.
QIcon programIcon();

} // namespace resources
