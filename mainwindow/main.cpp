// Tolvik: the register of repair tickets of a phone repair shop.
#include "mainwindow/Unit1.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/MessageBoxes.h"
#include "register/RegisterLock.h"
#include "resources/ProgramIcon.h"

int main(int argc, char **argv)
{
    platform::Application app(argc, argv);
    app.setWindowIcon(pictures::programIcon());
    // Held until the program ends: a second copy in this folder would take in tickets under
    // the same numbers and each save would overwrite the other's.
    const tickets::RegisterLock lock;
    if (lock.state() == tickets::RegisterLock::State::HeldElsewhere) {
        platform::ShowMessage(QString::fromUtf16(tickets::registerInUseMessage()));
        return 1;
    }
    TForm1 Form1(platform::Clock::system());
    Form1.show();
    return app.exec();
}
