// Start-up order of the windows.
#include "ProgramWindows.h"

#include "SystemPrintDialog.h"

#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit5.h"
#include "Unit6.h"
#include "Unit7.h"

// Builds the main window, then hands its one ticket register to the dialogs that work on tickets,
// so they share the same data.
ProgramWindows::ProgramWindows(const platform::Clock &clock)
    : Form1(std::make_unique<TForm1>(clock))
    , m_systemPrintDialog(std::make_unique<receipts::SystemPrintDialog>())
{
    tickets::TicketRegister &reg = Form1->ticketRegister();
    Form2 = new TForm2(reg, *Form1, Form1.get());
    Form3 = new TForm3(reg, *Form1, Form1.get());
    Form4 = new TForm4(reg, Form1.get());
    Form5 = new TForm5(reg, Form1.get());
    AboutBox = new TAboutBox(Form1.get());
    Form7 = new TForm7(reg, *Form1, Form1.get());
    Form2->setPrintPrompt(Form5);
    Form1->setDialogs({Form2, Form3, Form4, Form5, AboutBox, Form7});
    // Comes after the dialogs are created, because it calls through Form5, which is null until
    // then.
    setPrintDialog(*m_systemPrintDialog);
}

void ProgramWindows::setPrintDialog(receipts::ReceiptPrintDialog &dialog)
{
    Form1->setPrintDialog(&dialog);
    Form5->setPrintDialog(&dialog);
}

// Defined here, where the types held by the unique_ptr members are complete; the header only
// forward-declares them.
ProgramWindows::~ProgramWindows() = default;
