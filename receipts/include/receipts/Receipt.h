// The intake receipt of one ticket: its runs and lines on the printer text channel, and
// printing it on the printer the user picks.
#pragma once

#include "receipts/ReceiptFonts.h"
#include "register/TicketBook.h"
#include "register/TicketContents.h"

#include <QString>

class QWidget;

namespace receipts {

class PrinterTextChannel;
class ReceiptPrintDialog;

inline constexpr char16_t kPrintFailureMessage[]
    = u"Ошибка при печати! Проверте подключение Вашего принтера";

// The print job's name: "Квитанция №" and the ticket number.
QString receiptDocumentName(const tickets::TicketTable &table, int row);

// Opens the channel, writes the receipt of the row and closes the channel; the kit line comes
// from a scan of the row's kit text. Throws PrinterFailure when the printer fails.
void writeReceipt(PrinterTextChannel &channel, const tickets::TicketContents &reg, int row,
                  const ReceiptFonts &fonts);

enum class PrintResult { Printed, Cancelled, Failed };

// Runs the print dialog and prints the receipt of the row on the chosen printer. Printing
// changes no ticket: the intake mark is set by printIntakeReceipt alone.
PrintResult printReceipt(const tickets::TicketContents &reg, int row, const ReceiptFonts &fonts,
                         ReceiptPrintDialog &dialog, QWidget *parent);

// The intake receipt as both entry points print it: printReceipt, then, once the job has been
// handed over, the row marked "+" through the book (not saved). A failure is shown to the user,
// and a window with no print dialog given counts as a computer with no printer. True when the
// receipt was printed; a cancelled dialog or a failure changes nothing.
bool printIntakeReceipt(tickets::TicketBook &book, int row, const ReceiptFonts &fonts,
                        ReceiptPrintDialog *dialog, QWidget *parent);

} // namespace receipts
