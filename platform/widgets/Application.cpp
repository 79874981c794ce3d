// Application start-up settings and the last-resort error box.
#include "platform/widgets/Application.h"

#include "platform/IntegerText.h"
#include "platform/widgets/MessageBoxes.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace platform {

bool installQtTranslations(QCoreApplication &app)
{
    auto *translator = new QTranslator(&app);
    if (!translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // Before any window is made: the window system reads the class of every window from it.
    setApplicationName(QString::fromUtf16(kApplicationTitle));
    setDesktopFileName(QString::fromUtf16(kDesktopEntryId));
    installQtTranslations(*this);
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
