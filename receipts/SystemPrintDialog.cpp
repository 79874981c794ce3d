// Running the system print dialog for a receipt.
#include "receipts/SystemPrintDialog.h"

#include "receipts/PrinterPages.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace receipts {
namespace {

// The printer, its properties and the number of copies; no page range, no selection and no
// printing to a file: a receipt is one short document for the printer.
constexpr QAbstractPrintDialog::PrintDialogOptions kReceiptDialogOptions
    = QAbstractPrintDialog::PrintShowPageSize | QAbstractPrintDialog::PrintCollateCopies;

// The system's default printer at the printer's own resolution. The dialog gives it the
// printer's page with the printer's unprintable border as its only margin.
std::unique_ptr<QPrinter> defaultPrinter()
{
    return std::make_unique<QPrinter>(QPrinter::HighResolution);
}

} // namespace

SystemPrintDialog::SystemPrintDialog() = default;

SystemPrintDialog::~SystemPrintDialog() = default;

ReceiptPrintDialog::Choice SystemPrintDialog::run(QWidget *parent)
{
    if (QPrinterInfo::availablePrinters().isEmpty())
        return {Outcome::NoPrinter, nullptr};
    // A printer made while none was set up prints to nowhere; start again from the default.
    if (!m_current || m_current->outputFormat() != QPrinter::NativeFormat)
        m_current = defaultPrinter();
    QPrintDialog dialog(m_current.get(), parent);
    dialog.setOptions(kReceiptDialogOptions);
    if (dialog.exec() != QDialog::Accepted)
        return {Outcome::Cancelled, nullptr};
    return {Outcome::Chosen, std::make_unique<PrinterPages>(*m_current)};
}

} // namespace receipts
