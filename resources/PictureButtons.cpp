// Setting up the OK and Cancel picture buttons.
#include "resources/PictureButtons.h"

#include "platform/widgets/Fonts.h"
#include "resources/Pictures.h"

#include <QPushButton>

namespace resources {

namespace {

void setUp(QPushButton &button, const QString &picture, int fontPixels)
{
    button.setFont(platform::pixelFont(platform::kTimesNewRoman, fontPixels,
                                       platform::Bold | platform::Italic));
    // One size serves both the decoding and the button's icon size: a QPushButton would otherwise
    // keep its icon to the style's default size, whatever size was decoded. picture() fits the
    // picture into this square with its proportions.
    const QSize size(kButtonPictureSize, kButtonPictureSize);
    button.setIcon(resources::picture(picture, size));
    button.setIconSize(size);
}

} // namespace

void setUpOkCancel(QPushButton &ok, QPushButton &cancel, int fontPixels)
{
    setUp(ok, kOk, fontPixels);
    setUp(cancel, kCancel, fontPixels);
}

} // namespace resources
