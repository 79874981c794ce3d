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
namespace receipts {
class ReceiptPrintDialog;
class SystemPrintDialog;
} // namespace receipts

class ProgramWindows
{
public:
    // Form1 first (it reads the register file while it is created), then the dialogs,
    // hidden. The dialogs belong to Form1 and end with it.
    explicit ProgramWindows(const platform::Clock &clock);
    ~ProgramWindows();

    // Both receipt entry points, the print prompt and the menu command, print through the
    // same dialog and so onto the same current printer; the system print dialog unless set.
    void setPrintDialog(receipts::ReceiptPrintDialog &dialog);

    std::unique_ptr<TForm1> Form1;
    TForm2 *Form2 = nullptr;
    TForm3 *Form3 = nullptr;
    TForm4 *Form4 = nullptr;
    TForm5 *Form5 = nullptr;
    TAboutBox *AboutBox = nullptr;
    TForm7 *Form7 = nullptr;

private:
    std::unique_ptr<receipts::SystemPrintDialog> m_systemPrintDialog;
};
