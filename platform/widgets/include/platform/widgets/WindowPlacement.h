// Where the program's windows open: their outer rectangle, the window manager's frame included.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

namespace platform {

// Where a window whose frame would lie at frame opens on a screen whose work area (the screen
// less its panels) is workArea. A frame that lies wholly inside the work area stays where it
// is; otherwise it is moved, axis by axis, the least distance that brings it inside, and on an
// axis where it is larger than the work area its edge goes to the work area's left or top
// edge. The size never changes: the windows' controls keep their designed places. An empty
// work area (no screen) moves nothing.
QRect fitIntoWorkArea(const QRect &frame, const QRect &workArea);

// A frame of size outer in the middle of workArea, fitted into it as above.
QRect centredInWorkArea(const QSize &outer, const QRect &workArea);

// The client size that gives a window the outer size outer once the window manager has told
// its frame; nothing while the frame is still unknown (a window not yet framed, or a platform
// that draws no frames, reports an empty one) or not yet a frame (negative, or as large as the
// window, as it can read while the window manager reparents the window).
std::optional<QSize> clientSizeOnceFramed(const QMargins &frame, const QSize &outer);

// Opens window with its frame at outer, fitted into the work area of the primary screen: the
// frame's top-left corner at outer's, the frame's size outer's size. The frame is known only
// once the window manager has framed the window, so the size inside it is fitted then, once,
// a moment after the frame has appeared; after that the user moves and sizes it freely, and a
// window shown again opens where it was left, unless it no longer fits the work area (a
// smaller screen, a panel added), and is then fitted again.
void placeWindow(QWidget &window, const QRect &outer);

// Opens window, at every showing, with its frame in the middle of the work area of the screen
// it opens on.
void centreOnScreen(QWidget &window);

} // namespace platform
