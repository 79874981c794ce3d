// Tolvik: the register of repair tickets of a phone repair shop.
#include "mainwindow/Unit1.h"
#include "platform/Clock.h"
#include "platform/FileSizeLimit.h"
#include "platform/RunningCopy.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/BringForward.h"
#include "platform/widgets/MessageBoxes.h"
#include "platform/widgets/ScreenScale.h"
#include "register/RegisterFileName.h"
#include "register/RegisterLock.h"
#include "resources/ProgramIcon.h"

#include <cstdio>
#include <memory>

namespace {

const QString kRegister = QString::fromLatin1(tickets::kRegisterFileName);

} // namespace

int main(int argc, char **argv)
{
    platform::failWritesPastSizeLimit();
    // Before the application: Qt takes each screen's factor from the environment it starts in.
    platform::chooseScreenScale(argc, argv, mainwindow::kMainWindowFrame.size());
    platform::Application app(argc, argv);
    app.setWindowIcon(resources::programIcon());
    // Held until the program ends: a second copy on this register, by whatever name, would
    // take in tickets under the same numbers and each save would overwrite the other's.
    tickets::RegisterLock lock;
    if (lock.state() == tickets::RegisterLock::State::HeldElsewhere) {
        platform::ShowMessage(QString::fromUtf16(tickets::registerInUseMessage()));
        // The copy that holds the register comes to the front in its place, where it can be
        // reached: the window the user lost behind others, or left minimised.
        platform::askRunningCopyForward(kRegister);
        return 1;
    }
    // From before the register is read: a later copy may be started while this one reads it
    // or shows its start-up message.
    std::unique_ptr<platform::RunningCopyListener> laterCopies;
    if (lock.held())
        laterCopies = std::make_unique<platform::RunningCopyListener>(
            kRegister, [] { platform::bringForward(); });
    if (!lock.failure().isEmpty()) {
        const QString why = QStringLiteral("Tolvik: %1; сохранение базы запрещено\n");
        std::fputs(why.arg(lock.failure()).toLocal8Bit().constData(), stderr);
    }
    mainwindow::TForm1 Form1(platform::Clock::system());
    Form1.requireRegisterLock(lock);
    Form1.show();
    return app.exec();
}
