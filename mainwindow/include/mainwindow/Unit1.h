// The main window: the grid over the ticket table, the command buttons, the search bar,
// the clock and the main menu. It owns the ticket book (table, variables, register file).
#pragma once

#include "register/TicketBook.h"

#include <QMainWindow>

#include <memory>

namespace Ui {
class TForm1;
}
namespace platform {
class Clock;
}
namespace receipts {
class ReceiptPrintDialog;
class SystemPrintDialog;
} // namespace receipts
class QTimer;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm7;
class TAboutBox;

class TForm1 : public QMainWindow
{
    Q_OBJECT
public:
    // Runs FormCreate, which reads the register file (a read failure shows its message
    // before any window is visible), starts the clock, then creates the dialogs, hidden, in
    // the start-up order. The dialogs are the main window's children and end with it.
    explicit TForm1(const platform::Clock &clock, QWidget *parent = nullptr);
    ~TForm1() override;

    // The program's dialogs: the main window is the only window that knows them all.
    struct Dialogs
    {
        TForm2 *Form2;
        TForm3 *Form3;
        TForm4 *Form4;
        TForm5 *Form5;
        TAboutBox *AboutBox;
        TForm7 *Form7;
    };
    const Dialogs &dialogs() const { return m_dialogs; }

    // Both receipt entry points, the menu command "Печать" and the print prompt, print
    // through this dialog and so onto the same current printer; the system print dialog
    // unless set.
    void setPrintDialog(receipts::ReceiptPrintDialog &dialog);

    tickets::TicketBook &book() { return m_book; }
    tickets::TicketContents &ticketRegister() { return m_book.contents(); }
    tickets::TicketTable &table() { return m_book.table(); }
    tickets::ProgramVariables &vars() { return m_book.vars(); }

    // Every save needs the lock from now on; the program takes it before the window exists.
    void requireRegisterLock(const tickets::RegisterLock &lock) { m_book.requireLock(lock); }

    // The register file operations; failures are shown here and never returned.
    void Save();
    void Open();

public slots:
    void FormCreate();
    void Timer1Timer();
    void StringGrid1Click();
    void StringGrid1DblClick();
    void BitBtn1Click();
    void BitBtn2Click();
    void Edit1Change();
    void Button1Click();
    void Button2Click();
    void Image1Click();
    void N2Click(); // "О программе": the About box
    void N6Click(); // "Печать": the receipt of the selected ticket
    void N8Click(); // "Квитанция": the receipt settings dialog
    void N9Click(); // "Сохранить": writes the register file
    void N10Click(); // "Загрузить": reads the register file again, below the tickets shown
    void N11Click(); // "Выход": closes the main window and so ends the program
    void N16Click(); // "Отчеты": the period report, preset to the clock's month and year

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUpControls();
    void connectHandlers();
    Dialogs createDialogs();
    void fieldListTextChanged();
    void fieldListItemChosen(int item);
    void showPrintPrompt();

    std::unique_ptr<Ui::TForm1> ui;
    const platform::Clock &m_clock;
    tickets::TicketBook m_book;
    QTimer *Timer1 = nullptr;
    std::unique_ptr<receipts::SystemPrintDialog> m_systemPrintDialog;
    receipts::ReceiptPrintDialog *m_printDialog = nullptr;
    Dialogs m_dialogs;
    // The item the field list's text named at the last search, when that search came from a
    // change of the text: the list may report choosing that item right after.
    int m_itemSearchedBeforeChoice = -1;
};
