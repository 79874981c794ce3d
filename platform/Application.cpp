// Application start-up settings and the last-resort error box.
#include "platform/Application.h"

#include "platform/IntegerText.h"
#include "platform/MessageBoxes.h"

namespace platform {

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QString::fromUtf16(kApplicationTitle));
}

void Application::reportUnhandledError(const QString &message)
{
    ShowErrorBox(message);
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    // Handlers of the program catch the errors they expect and pass them to
    // reportUnhandledError themselves; this is the net for the rest.
    try {
        return QApplication::notify(receiver, event);
    } catch (const ConversionError &error) {
        reportUnhandledError(error.message());
    } catch (const std::exception &error) {
        reportUnhandledError(QString::fromLocal8Bit(error.what()));
    }
    return false;
}

} // namespace platform
