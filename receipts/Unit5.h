// The print prompt shown after a new ticket.
#pragma once

#include "TicketRegister.h"

#include <QDialog>

class TForm5 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm5(tickets::TicketRegister &reg, QWidget *parent = nullptr);

    // The new-ticket dialog, whose modal state the prompt ends when it is shown.
    void setNewTicketDialog(QDialog *dialog) { m_newTicketDialog = dialog; }

private:
    tickets::TicketRegister &m_register;
    QDialog *m_newTicketDialog = nullptr;
};
