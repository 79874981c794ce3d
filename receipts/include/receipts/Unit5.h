// The print prompt shown after a new ticket: print its receipt, or mark it as not printed.
#pragma once

#include "receipts/ReceiptFonts.h"
#include "register/TicketBook.h"

#include <QDialog>

#include <memory>

namespace receipts {

class ReceiptPrintDialog;
namespace Ui {
class TForm5;
}

class TForm5 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm5(tickets::TicketBook &book, QWidget *parent = nullptr);
    ~TForm5() override;

    // The fonts of the five hidden labels that carry the receipt fonts.
    ReceiptFonts receiptFonts() const;

    // The print dialog "Да" runs; the main window's menu command shares it, and with it the
    // current printer.
    void setPrintDialog(ReceiptPrintDialog *dialog) { m_printDialog = dialog; }

public slots:
    void FormShow(); // ends the new-ticket dialog's modal state as the prompt is shown
    void BitBtn1Click(); // "Да": prints the new ticket's receipt; once it is printed, closes
    void BitBtn2Click(); // "Нет": marks the new ticket's receipt as not printed and closes

signals:
    // The prompt ends the new-ticket dialog's modal state as it is shown; the dialog stays
    // on screen behind the prompt and closes once the prompt has closed.
    void newTicketDialogCloseRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TForm5> ui;
    tickets::TicketBook &m_book;
    ReceiptPrintDialog *m_printDialog = nullptr;
};

} // namespace receipts
