// The print prompt.
#include "Unit5.h"

TForm5::TForm5(tickets::TicketRegister &reg, QWidget *parent)
    : QDialog(parent)
    , m_register(reg)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Печать"));
}
