// The new-ticket dialog: takes in one repair ticket, appends it to the ticket table, writes
// the register file and hands over to the print prompt.
#pragma once

#include "dialogs/NewTicketEntry.h"
#include "register/SaveCommand.h"
#include "register/TicketRegister.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <vector>

namespace Ui {
class TForm2;
}
class QDate;
class QKeyEvent;
class QLineEdit;
class TForm5;

class TForm2 : public QDialog
{
    Q_OBJECT
public:
    TForm2(tickets::TicketRegister &reg, tickets::SaveCommand &saver, QWidget *parent = nullptr);
    ~TForm2() override;

    // The print prompt that follows every new ticket. Showing it ends this dialog, which
    // stays on screen behind the prompt and closes when the prompt closes.
    void setPrintPrompt(TForm5 *prompt);

    // What each opening sets: the date line (today as the caller's clock tells it), the
    // emptied text fields and the number the ticket will get. The lists, the check boxes
    // and which custom fields are shown stay as the last ticket left them.
    void prepareForNewTicket(const QDate &today);

public slots:
    void FormCreate();
    void ComboBox1Change();
    void ComboBox2Change();
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What Enter does in one field: check it is not empty, then move on (to OK when next
    // is null).
    struct EnterStep
    {
        QWidget *field;
        std::optional<newticket::Field> check;
        QWidget *next;
    };

    void setUpControls();
    void connectHandlers();
    // The key-press handling of the ten fields; true when the key is swallowed.
    bool fieldKeyPress(QWidget *field, const QKeyEvent &key);
    void enterPressed(const EnterStep &step);
    bool isDigitField(const QWidget *field) const;
    QLineEdit *fieldWidget(newticket::Field field) const;
    newticket::Entry entry() const;
    bool refusedForLackOfRoom();
    void showPrintPrompt();

    std::unique_ptr<Ui::TForm2> ui;
    tickets::TicketRegister &m_register;
    tickets::SaveCommand &m_saver;
    TForm5 *m_printPrompt = nullptr;
    bool m_promptEndedDialog = false;
    std::vector<EnterStep> m_enterSteps;
};
