// The edit-ticket dialog: records the outcome of a repair for the selected ticket.
#pragma once

#include "register/TicketBook.h"
#include "register/TicketOutcome.h"

#include <QDialog>

#include <memory>

namespace dialogs {

namespace Ui {
class TForm3;
}

class TForm3 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm3(tickets::TicketBook &book, QWidget *parent = nullptr);
    ~TForm3() override;

    // Shows the ticket in row SelectedRow and runs the dialog modally; a row without a
    // ticket gets a message instead.
    void editSelectedTicket();

public slots:
    void BitBtn1Click(); // OK: writes the outcome into the ticket's row and saves
    void BitBtn2Click(); // "Отмена": closes the dialog with nothing written
    void Button1Click(); // the small "Отмена": no readiness chosen, so OK keeps the status

private:
    void setUpControls();
    void showOutcome(const tickets::TicketOutcome &outcome);
    tickets::TicketOutcome shownOutcome() const;
    void showReadiness(tickets::Readiness readiness);
    tickets::Readiness shownReadiness() const;

    std::unique_ptr<Ui::TForm3> ui;
    tickets::TicketBook &m_book;
};

} // namespace dialogs
