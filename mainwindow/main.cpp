// Tolvik: the register of repair tickets of a phone repair shop.
#include "Application.h"
#include "Clock.h"
#include "Unit1.h"

int main(int argc, char **argv)
{
    platform::Application app(argc, argv);
    TForm1 Form1(platform::Clock::system());
    Form1.show();
    return app.exec();
}
