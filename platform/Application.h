// The application object: title, and the error box for errors that no handler caught.
#pragma once

#include <QApplication>

namespace platform {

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
