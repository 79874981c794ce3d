// The system print dialog over the current printer, which both receipt entry points share.
#pragma once

#include "receipts/ReceiptPrintDialog.h"

#include <memory>

class QPrinter;

namespace receipts {

class SystemPrintDialog final : public ReceiptPrintDialog
{
public:
    SystemPrintDialog();
    ~SystemPrintDialog() override;

    // The printer chosen last, with the settings made in the dialog; the system's default
    // printer until the first choice.
    Choice run(QWidget *parent) override;

private:
    std::unique_ptr<QPrinter> m_current;
};

} // namespace receipts
