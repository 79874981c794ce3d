// The receipt settings dialog.
#include "Unit7.h"

TForm7::TForm7(tickets::TicketRegister &reg, tickets::SaveCommand &saver, QWidget *parent)
    : QDialog(parent)
    , m_register(reg)
    , m_saver(saver)
{
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("Настройка квитанции"));
}
