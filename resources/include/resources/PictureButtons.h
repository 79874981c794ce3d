// The picture buttons that confirm or cancel a dialog, alike in every dialog.
#pragma once

class QPushButton;

namespace resources {

// The pictures' size on the buttons, the same on the buttons of every dialog.
inline constexpr int kButtonPictureSize = 28;

// Gives ok the OK picture and cancel the Cancel picture, both in the dialogs' button font:
// Times New Roman, bold italic, fontPixels high.
void setUpOkCancel(QPushButton &ok, QPushButton &cancel, int fontPixels);

} // namespace resources
