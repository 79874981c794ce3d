// Tolvik: the register of repair tickets of a phone repair shop.
#include "Application.h"
#include "Clock.h"
#include "ProgramWindows.h"
#include "Unit1.h"

int main(int argc, char **argv)
{
    platform::Application app(argc, argv);
    ProgramWindows windows(platform::Clock::system());
    windows.Form1->show();
    return app.exec();
}
