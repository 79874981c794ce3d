// What every window of the program shares in its controls: Esc, text fields, group boxes.
#pragma once

class QDialog;
class QLineEdit;
class QRect;
class QString;
class QWidget;

namespace platform {

// What the constructor of every dialog of the program sets up once its layout is built: the
// frame where the dialog was designed, the program's window font, Esc that leaves it open,
// and text fields without a length limit.
void setUpDialog(QDialog &dialog, const QRect &designedFrame);

// Esc leaves the dialog open: the program's dialogs close by their buttons and their title
// bar only, so a stray Esc never loses what was typed or skips a question.
void ignoreEscape(QDialog &dialog);

// Takes away the text fields' length limit, the editable lists' included: a text of any
// length can be typed or pasted, and a long cell shown in a field comes back whole.
void liftLengthLimits(QWidget &window);

// Fills a field the way a person reads it: the beginning of the text in view.
void fillField(QLineEdit &field, const QString &text);

// Draws the group boxes of window with their title sitting on the frame line and the frame
// starting right under the title's middle, so the controls laid out inside a box stay inside
// its frame.
void setDesignedGroupBoxes(QWidget &window);

} // namespace platform
