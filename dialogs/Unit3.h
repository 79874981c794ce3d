// The edit-ticket dialog.
#pragma once

#include "SaveCommand.h"
#include "TicketRegister.h"

#include <QDialog>

// Dialog that keeps references to the register and the save command, so both must outlive it.
class TForm3 : public QDialog
{
    Q_OBJECT
public:
    TForm3(tickets::TicketRegister &reg, tickets::SaveCommand &saver, QWidget *parent = nullptr);

private:
    tickets::TicketRegister &m_register;
    tickets::SaveCommand &m_saver;
};
