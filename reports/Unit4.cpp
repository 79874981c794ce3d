// The period report dialog.
#include "Unit4.h"

TForm4::TForm4(const tickets::TicketRegister &reg, QWidget *parent)
    : QDialog(parent)
    , m_register(reg)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Отчеты"));
}
