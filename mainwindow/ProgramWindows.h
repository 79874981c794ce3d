// Creates the program's seven windows in the start-up order and wires them together.
#pragma once

#include <memory>

namespace platform {
class Clock;
}
class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm7;
class TAboutBox;

class ProgramWindows
{
public:
    // Form1 first (it reads the register file while it is created), then the dialogs,
    // hidden. The dialogs belong to Form1 and end with it.
    explicit ProgramWindows(const platform::Clock &clock);
    ~ProgramWindows();

    std::unique_ptr<TForm1> Form1;
    TForm2 *Form2 = nullptr;
    TForm3 *Form3 = nullptr;
    TForm4 *Form4 = nullptr;
    TForm5 *Form5 = nullptr;
    TAboutBox *AboutBox = nullptr;
    TForm7 *Form7 = nullptr;
};
