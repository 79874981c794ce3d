// The print dialog as the receipt printing sees it: it asks for a printer and hands back the
// surface to print on. The program runs the system print dialog; tests answer it themselves.
#pragma once

#include "receipts/ChannelSurface.h"

#include <memory>

class QWidget;

namespace receipts {

class ReceiptPrintDialog
{
public:
    enum class Outcome {
        Chosen, // surface is the chosen printer
        Cancelled, // the user closed the dialog without printing
        NoPrinter, // there is no printer set up; no dialog was shown
    };
    struct Choice
    {
        Outcome outcome = Outcome::Cancelled;
        std::unique_ptr<ChannelSurface> surface;
    };

    virtual ~ReceiptPrintDialog() = default;
    virtual Choice run(QWidget *parent) = 0;
};

} // namespace receipts
