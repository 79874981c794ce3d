// The receipt settings dialog.
#pragma once

#include "SaveCommand.h"
#include "TicketRegister.h"

#include <QDialog>

class TForm7 : public QDialog
{
    Q_OBJECT
public:
    TForm7(tickets::TicketRegister &reg, tickets::SaveCommand &saver, QWidget *parent = nullptr);

private:
    tickets::TicketRegister &m_register;
    tickets::SaveCommand &m_saver;
};
