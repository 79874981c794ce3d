// The receipt settings dialog: the three header lines every receipt carries.
#pragma once

#include "register/TicketBook.h"

#include <QDialog>

#include <memory>

namespace dialogs {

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
    void BitBtn1Click(); // "Ок": takes the three lines and saves
    void BitBtn2Click(); // "Отмена": closes the dialog, the lines unchanged

private:
    std::unique_ptr<Ui::TForm7> ui;
    tickets::TicketBook &m_book;
};

} // namespace dialogs
