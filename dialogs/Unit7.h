// The receipt settings dialog: the three header lines every receipt carries.
#pragma once

#include "register/SaveCommand.h"
#include "register/TicketRegister.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TForm7;
}

class TForm7 : public QDialog
{
    Q_OBJECT
public:
    TForm7(tickets::TicketRegister &reg, tickets::SaveCommand &saver, QWidget *parent = nullptr);
    ~TForm7() override;

    // Shows the present header lines and runs the dialog modally.
    void editReceiptLines();

public slots:
    void BitBtn1Click();
    void BitBtn2Click();

private:
    std::unique_ptr<Ui::TForm7> ui;
    tickets::TicketRegister &m_register;
    tickets::SaveCommand &m_saver;
};
