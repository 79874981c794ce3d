// The three kinds of message box the program shows.
#pragma once

#include <QString>

class QWidget;

namespace platform {

// The caption of plain message boxes and error boxes: the application title.
inline constexpr char16_t kApplicationTitle[] = u"Tolvik";

// Modal, caption "Tolvik", no icon, one "OK" button.
void ShowMessage(const QString &text);

// Modal, caption "Confirm", question icon, "&Yes" (default) and "Cancel" (also Esc).
// Closing the box counts as Cancel; true only for Yes.
bool ConfirmYesCancel(const QString &text);

// Modal, caption "Tolvik", error icon, one "OK" button. The text gets a full stop when
// its last character has a higher character code than the full stop.
void ShowErrorBox(const QString &text);

// The error box's text for an error message.
QString errorBoxText(const QString &message);

} // namespace platform
