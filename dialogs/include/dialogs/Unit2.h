// The new-ticket dialog: takes in one repair ticket, appends it to the ticket table, writes
// the register file and asks for the print prompt.
#pragma once

#include "register/NewTicketEntry.h"
#include "register/TicketBook.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <vector>

class QDate;
class QKeyEvent;
class QLineEdit;

namespace dialogs {

namespace Ui {
class TForm2;
}

class TForm2 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm2(tickets::TicketBook &book, QWidget *parent = nullptr);
    ~TForm2() override;

    // What each opening sets: the date line (today as the caller's clock tells it), the
    // emptied text fields and the number the ticket will get. The lists, the check boxes
    // and which custom fields are shown stay as the last ticket left them.
    void prepareForNewTicket(const QDate &today);

public slots:
    void FormCreate(); // fills the manufacturer and fault lists
    void ComboBox1Change(); // "другой" shows the field for the maker typed in; any other hides it
    void ComboBox2Change(); // "другое" shows the field for the fault typed in; any other hides it
    void BitBtn1Click(); // OK: checks the fields, takes the ticket in, saves, asks for the prompt
    void BitBtn2Click(); // "Отмена": closes the dialog with nothing taken in
    // Ends the dialog's modal state, as the print prompt does when it is shown: the dialog
    // stays on screen, behind the prompt, and closes once the handler that showed the prompt
    // has come back to it.
    void Close();

signals:
    // A ticket has been taken in and saved: the print prompt is wanted now, while this dialog
    // is still modal behind it. Connect directly: the dialog closes when the signal returns,
    // if the prompt asked it to or nothing answered.
    void printPromptRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What Enter does in one field: check it is not empty, then move on (to OK when next
    // is null).
    struct EnterStep
    {
        QWidget *field;
        std::optional<tickets::Field> check;
        QWidget *next;
    };

    void setUpControls();
    void connectHandlers();
    // The key-press handling of the ten fields; true when the key is swallowed.
    bool fieldKeyPress(QWidget *field, const QKeyEvent &key);
    void enterPressed(const EnterStep &step);
    bool isDigitField(const QWidget *field) const;
    QLineEdit *fieldWidget(tickets::Field field) const;
    tickets::Entry entry() const;
    void showPrintPrompt();

    std::unique_ptr<Ui::TForm2> ui;
    tickets::TicketBook &m_book;
    bool m_closeRequested = false;
    std::vector<EnterStep> m_enterSteps;
};

} // namespace dialogs
