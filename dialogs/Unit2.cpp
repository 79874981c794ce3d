// The new-ticket dialog.
#include "Unit2.h"

TForm2::TForm2(tickets::TicketRegister &reg, tickets::SaveCommand &saver, QWidget *parent)
    : QDialog(parent)
    , m_register(reg)
    , m_saver(saver)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Новая квитанция"));
}
