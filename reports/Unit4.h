// The period report dialog.
#pragma once

#include "TicketRegister.h"

#include <QDialog>

// Shows a dialog over a register held by reference, which must outlive it.
class TForm4 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm4(const tickets::TicketRegister &reg, QWidget *parent = nullptr);

private:
    const tickets::TicketRegister &m_register;
};
