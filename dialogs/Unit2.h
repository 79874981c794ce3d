// The new-ticket dialog.
#pragma once

#include "SaveCommand.h"
#include "TicketRegister.h"

#include <QDialog>

class TForm5;

class TForm2 : public QDialog
{
    Q_OBJECT
public:
    TForm2(tickets::TicketRegister &reg, tickets::SaveCommand &saver, QWidget *parent = nullptr);

    // The print prompt that follows every new ticket.
    void setPrintPrompt(TForm5 *prompt) { m_printPrompt = prompt; }

private:
    tickets::TicketRegister &m_register;
    tickets::SaveCommand &m_saver;
    TForm5 *m_printPrompt = nullptr;
};
