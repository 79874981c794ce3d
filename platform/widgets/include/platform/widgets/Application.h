// The application object: title, desktop entry, Qt's translations, and the error box for errors
// that no handler caught.
#pragma once

#include <QApplication>

namespace platform {

// The id of the program's menu entry (its file name less ".desktop"): it ties the program's
// windows to the entry, so that a taskbar shows them under the entry's name and icon.
inline constexpr char16_t kDesktopEntryId[] = u"ru.tolvik.Tolvik";

// Loads Qt's own translations for the user's locale, so that the system's dialogs (the print
// dialog) and the text fields' context menu speak the user's language. The program's own texts
// are not Qt's and stay as they are. False where there are none for the locale.
bool installQtTranslations(QCoreApplication &app);

class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);

    // Shows an error that ended an event handler and lets the program go on with the
    // next event, as the default error handler of the application does.
    static void reportUnhandledError(const QString &message);

    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace platform
