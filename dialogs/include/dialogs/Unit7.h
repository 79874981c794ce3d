// The receipt settings dialog: the three header lines every receipt carries.
#pragma once

#include "register/TicketBook.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TForm7;
}

class TForm7 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm7(tickets::TicketBook &book, QWidget *parent = nullptr);
    ~TForm7() override;

    // Shows the present header lines and runs the dialog modally.
    void editReceiptLines();

public slots:
    void BitBtn1Click();
    void BitBtn2Click();

private:
    std::unique_ptr<Ui::TForm7> ui;
    tickets::TicketBook &m_book;
};
