// Bringing the program's window to the front when the user asks for it from elsewhere (a
// later copy started on the same register).
#pragma once

class QWidget;

namespace platform {

// The window the user works in: the open modal dialog or message box, if any; otherwise the
// active window; otherwise the visible main window. Null when nothing is shown yet.
QWidget *windowToBringForward();

// Restores windowToBringForward() and the windows it belongs to from minimised to the state
// they had before (maximised stays maximised), raises it and makes it the active window.
void bringForward();

} // namespace platform
