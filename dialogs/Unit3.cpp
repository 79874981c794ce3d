// The edit-ticket dialog.
#include "Unit3.h"

TForm3::TForm3(tickets::TicketRegister &reg, tickets::SaveCommand &saver, QWidget *parent)
    : QDialog(parent)
    , m_register(reg)
    , m_saver(saver)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Редактирование"));
}
