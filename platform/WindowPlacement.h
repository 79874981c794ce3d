// Where the program's windows open: their outer rectangle, the window manager's frame included.
#pragma once

#include <QRect>

class QWidget;

namespace platform {

// Opens window with its frame at outer: the frame's top-left corner at outer's, the frame's
// size outer's size. The frame is known only once the window manager has framed the window,
// so the size inside it is fitted then, once; after that the user moves and sizes it freely,
// and a window shown again opens where it was left.
void placeWindow(QWidget &window, const QRect &outer);

// Opens window, at every showing, with its frame in the middle of the screen it opens on.
void centreOnScreen(QWidget &window);

} // namespace platform
