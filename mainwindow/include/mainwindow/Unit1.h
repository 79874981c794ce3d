// The main window: the grid over the ticket table, the command buttons, the search bar,
// the clock and the main menu. It owns the ticket book (table, variables, register file).
#pragma once

#include "register/TicketBook.h"

#include <QMainWindow>
#include <QRect>

#include <memory>

class QTimer;
namespace dialogs {
class TForm2;
class TForm3;
class TForm7;
} // namespace dialogs
namespace platform {
class Clock;
}
namespace receipts {
class ReceiptPrintDialog;
class SystemPrintDialog;
class TForm5;
} // namespace receipts
namespace reports {
class TForm4;
}

namespace mainwindow {

// Where the main window opens and its outer size, the frame included, in the program's pixels.
// The largest of the windows: each screen's scale is chosen so that it fits.
inline constexpr QRect kMainWindowFrame(189, 109, 1046, 710);

class TAboutBox;
namespace Ui {
class TForm1;
}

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
        dialogs::TForm2 *Form2;
        dialogs::TForm3 *Form3;
        reports::TForm4 *Form4;
        receipts::TForm5 *Form5;
        TAboutBox *AboutBox;
        dialogs::TForm7 *Form7;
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
    void requireRegisterLock(tickets::RegisterLock &lock) { m_book.requireLock(lock); }

    // The register file operations; failures are shown here and never returned.
    void Save();
    void Open();

public slots:
    void FormCreate(); // the header row, the field list, the start values, then Open
    void Timer1Timer(); // every 500 ms: the time and date shown, today, the current month and year
    void StringGrid1Click(); // SelectedRow := the bottom row of the grid's selection
    void StringGrid1DblClick(); // the selected ticket in the edit-ticket dialog
    void BitBtn1Click(); // "Удалить": deletes the selected ticket once the user confirms
    void BitBtn2Click(); // "Новый": the new-ticket dialog
    void Edit1Change(); // moves to the first row whose searched cell begins with the search text
    void Button1Click(); // "Очистить": empties the search text
    void Button2Click(); // "Далее->": moves to the next row the search text matches
    void Image1Click(); // the search picture: moves to the client named by the whole search text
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

} // namespace mainwindow
