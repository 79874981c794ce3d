// The new-ticket dialog, used through its widgets, with the print prompt behind it.
#include "SaveRecorder.h"
#include "TestMain.h"
#include "TestSupport.h"

#include "dialogs/Unit2.h"
#include "receipts/Unit5.h"
#include "register/NewTicketEntry.h"
#include "register/RegisterFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <limits>
#include <memory>

using namespace tickets;
using testsupport::ModalAnswerer;
using testsupport::SaveRecorder;
using testsupport::typeText;

namespace {

// The day every test starts on. ticketRow expects the intake date to come from TodayText at the
// moment OK is pressed, so this is only the value a test begins with.
const QString kToday = QStringLiteral("05.03.2009");
// Shared by enterChain_data, okChecks_data and enterInPriceFieldRunsOk, because Enter in the phone
// field and the OK button must show the same text. It is compared character by character.
const QString kPhoneMessage = QStringLiteral(
    "Введите номер телефона клиента! Если у клиента нет контактного номера телефона, введите "
    "в поле символ \"-\"");

// One register with the dialog and the prompt working on it. Members are built from top to bottom
// and destroyed in reverse, so book must stay above reg, recorder, prompt and dialog, which are
// made from it, and the folder is made first and goes last.
struct Fixture
{
    Fixture()
    {
        reg.vars.TodayText = kToday;
        // As the main window wires them: the prompt runs inside OK and, as it is shown, ends
        // the dialog's modal state.
        QObject::connect(&dialog, &dialogs::TForm2::printPromptRequested, &prompt,
                         [this] { prompt.exec(); });
        // The prompt does not know the dialog; it only asks for it to be closed. Without this
        // connection an answered prompt would leave the dialog on screen, and
        // dialogStaysBehindPromptAndClosesWithIt would fail.
        QObject::connect(&prompt, &receipts::TForm5::newTicketDialogCloseRequested, &dialog,
                         &dialogs::TForm2::Close);
    }
    // The body runs while every member still exists, so both windows leave the screen before any
    // part of the fixture is taken down.
    ~Fixture()
    {
        prompt.hide();
        dialog.hide();
    }

    // Uses show() and not exec(), so the call returns and the test can drive the widgets itself.
    // It may be called again in the same test: prepareForNewTicket is what clears the fields for
    // the next ticket. A failed QVERIFY here leaves only this helper, with the test already marked
    // as failed.
    void open()
    {
        // The same day as kToday. startState expects 05.03.2009 in the label, so change the two
        // together.
        dialog.prepareForNewTicket(QDate(2009, 3, 5));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
    }

    // Widgets are found by object name, so renaming one in the dialog breaks the tests at run time
    // and not at build time. The number must belong to an existing field: findChild gives nullptr
    // for an unknown name, and callers use the result directly.
    QLineEdit *edit(int number) const
    {
        return dialog.findChild<QLineEdit *>(QStringLiteral("Edit%1").arg(number));
    }
    QComboBox *list(int number) const
    {
        return dialog.findChild<QComboBox *>(QStringLiteral("ComboBox%1").arg(number));
    }
    QCheckBox *box(int number) const
    {
        return dialog.findChild<QCheckBox *>(QStringLiteral("CheckBox%1").arg(number));
    }
    // Takes the window because the dialog and the prompt both name their buttons BitBtn1, BitBtn2
    // and so on. BitBtn2 is the cancel button in the dialog but the answer "Нет" in the prompt.
    QPushButton *button(const QWidget &window, int number) const
    {
        return window.findChild<QPushButton *>(QStringLiteral("BitBtn%1").arg(number));
    }
    QString label(int number) const
    {
        return dialog.findChild<QLabel *>(QStringLiteral("Label%1").arg(number))->text();
    }
    // Asks the dialog and not the application for its focus widget. A dialog remembers its own
    // focus widget while another window is active, which is what lets answerMessage read it with a
    // message box on top.
    QString focusName() const
    {
        return dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString();
    }

    void type(int editNumber, const QString &text)
    {
        edit(editNumber)->setFocus();
        typeText(edit(editNumber), text);
    }

    // Picks a list entry as the user does, with the arrow keys.
    void pick(int listNumber, int index)
    {
        // Puts the list on a neighbour of the wanted entry and makes the last step with a real
        // key, since QComboBox reports a choice as the user's only for user input and not for
        // setCurrentIndex. For entry 8 the list is set to 7 and Down is pressed. Picking the
        // custom entry also moves the focus, to Edit3 or Edit7.
        QComboBox *combo = list(listNumber);
        combo->setFocus();
        // Entry 0 has no neighbour above it, and index -1 would mean no selection, so it is
        // reached from entry 1 with Up.
        if (index == 0) {
            combo->setCurrentIndex(1);
            QTest::keyClick(combo, Qt::Key_Up);
        } else {
            combo->setCurrentIndex(index - 1);
            QTest::keyClick(combo, Qt::Key_Down);
        }
    }

    // Fills what OK asks for while both lists stand on ordinary entries, plus the battery and the
    // price. Edit3 and Edit7 are left alone, so with a custom entry picked a test must fill them
    // itself or expect a message.
    void fillValid()
    {
        type(1, QStringLiteral("Иванов Иван"));
        type(2, QStringLiteral("8-912-345"));
        type(4, QStringLiteral("3310"));
        type(5, QStringLiteral("35123"));
        type(6, QStringLiteral("BL-5C"));
        type(8, QStringLiteral("500"));
    }

    // The prompt that follows a ticket, answered "Нет"; notes whether the dialog was still on
    // screen behind it.
    void answerPromptWithNo()
    {
        // Has to be called before the click or key that confirms the ticket: the prompt runs its
        // own event loop inside OK, and the test does not get control back until it is answered.
        answerer.handleWith([this](QWidget *window) {
            // Compared with the fixture's own prompt, so a message box appearing in its place
            // leaves promptSeen false and the test's check fails.
            promptSeen = window == &prompt;
            dialogBehindPrompt = dialog.isVisible();
            ModalAnswerer::clickLater(button(*window, 2));
        });
    }

    // The next message box is answered OK; notes which field had the focus while it was up.
    void answerMessage()
    {
        // Like answerPromptWithNo, this must be set up before the action that brings the box up,
        // and it covers one window only. A test that expects a message and later the prompt calls
        // both, each just before its own action.
        answerer.handleWith([this](QWidget *window) {
            focusDuringMessage = focusName();
            // Any other window is recorded under a text that no test expects and is asked to close
            // through the event queue. The test then fails on the comparison of messages and does
            // not hang behind a modal window.
            auto *box = qobject_cast<QMessageBox *>(window);
            messages << (box ? box->text() : QStringLiteral("not a message box"));
            if (box)
                ModalAnswerer::clickLater(box->buttons().constFirst());
            else
                QMetaObject::invokeMethod(window, "close", Qt::QueuedConnection);
        });
    }

    // Compares with a fresh register: no records, next number 1, row 1 empty, no save. It suits
    // only tests that have not taken a ticket or set the counters; refusedWhenTableIsFull makes
    // its own checks for that reason.
    void checkNothingWritten()
    {
        QCOMPARE(reg.vars.RecordCount, 0);
        QCOMPARE(reg.vars.NextTicketNo, 1);
        QCOMPARE(reg.table.rowCells(1), RowCells {});
        QCOMPARE(recorder.saves.size(), qsizetype(0));
        QVERIFY(!promptSeen);
    }

    testsupport::WorkingFolder folder;
    TicketBook book;
    // A reference into the book and not a copy: what a test sets here is what the dialog works
    // with. ticketRow sets NextTicketNo to 41 and then finds 41 in the dialog's label.
    TicketContents &reg = book.contents();
    // Each entry in saves holds the row and counters as they stood at that save. ticketRow relies
    // on this: the first entry has no receipt mark, although the table has one by the time it is
    // compared.
    SaveRecorder recorder {book};
    receipts::TForm5 prompt {book};
    dialogs::TForm2 dialog {book};
    ModalAnswerer answerer;
    // Collects the texts over the whole test, and nothing in the fixture empties it, so a test
    // that answers two messages has to expect both in the list.
    QStringList messages;
    QString focusDuringMessage;
    // Stays true once the prompt has been seen. A test that takes several tickets must set it back
    // itself, as largestNumberTakenTheNextRefused does, or a later check would pass on an earlier
    // prompt.
    bool promptSeen = false;
    bool dialogBehindPrompt = false;
};

} // namespace

class NewTicketDialogTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startState();
    void tabOrder();
    void typedIntoDigitFields_data();
    void typedIntoDigitFields();
    void refusedKeyLeavesSelectionAlone_data();
    void refusedKeyLeavesSelectionAlone();
    void pastedIntoFields_data();
    void pastedIntoFields();
    void enterChain_data();
    void enterChain();
    void enterInPriceFieldRunsOk();
    void escAndEnterOnButtonsDoNotClose();
    void okChecks_data();
    void okChecks();
    void ticketRow_data();
    void ticketRow();
    void dialogStaysBehindPromptAndClosesWithIt();
    void customFieldsAcrossTwoTickets();
    void cancelAndCloseBoxChangeNothing_data();
    void cancelAndCloseBoxChangeNothing();
    void refusedWhenTableIsFull();
    void largestNumberTakenTheNextRefused();
    void runOutCounterIsStored();

private:
    // Held by pointer so that cleanup can destroy it at a chosen moment and then look for windows
    // left behind.
    std::unique_ptr<Fixture> f;
};

void NewTicketDialogTest::init()
{
    // Qt Test calls init and cleanup around each test function and, where there is a data table,
    // around each of its rows, so no row sees the register or the fields of another.
    f = std::make_unique<Fixture>();
}

void NewTicketDialogTest::cleanup()
{
    // Asks the answerer before the fixture goes: windows that came up unannounced, and answers
    // prepared for windows that never came, both fail the test even if its own checks passed.
    if (f) {
        QVERIFY2(f->answerer.unexpected().isEmpty(),
                 qPrintable(f->answerer.unexpected().join(u'\n')));
        QVERIFY(f->answerer.allAnswered());
    }
    f.reset();
    // Only after the fixture is gone, so a window still visible here is one that nothing in the
    // fixture owned.
    QCOMPARE(testsupport::visibleTopLevelWindows(), QStringList());
}

void NewTicketDialogTest::startState()
{
    f->open();
    QCOMPARE(f->dialog.windowTitle(), QStringLiteral("Новая квитанция"));
    QCOMPARE(f->label(10), QStringLiteral("Квитанция №1"));
    QCOMPARE(f->label(9), QStringLiteral("от 05.03.2009"));

    QStringList makers;
    for (int i = 0; i < f->list(1)->count(); ++i)
        makers << f->list(1)->itemText(i);
    // The order matters as much as the texts: ticketRow_data picks makers by index, with 10 for
    // Benq-Siemens, 12 for Philips and 13 for the custom entry.
    QCOMPARE(
        makers,
        QStringList({"Nokia", "Siemens", "SonyEricsson", "Samsung", "Motorola", "Ericsson", "Sony",
                     "Fly", "Sagem", "Panasonic", "Benq-Siemens", "Benq", "Philips", "другой"}));
    QStringList faults;
    for (int i = 0; i < f->list(2)->count(); ++i)
        faults << f->list(2)->itemText(i);
    // Entry 8 is shown with the letter "є", while the register must receive it with "е"; ticketRow
    // has a row for that difference. Correcting the spelling in the list would break both tests.
    QCOMPARE(faults,
             QStringList({"не вкл.", "вода", "сеть", "кнопки", "дисплей", "шлейф", "корпус",
                          "зависает", "выключаєтся", "микрофон", "звук динамика",
                          "звук при разговоре", "Не видит SIM", "другое"}));

    QCOMPARE(f->list(1)->currentText(), QStringLiteral("Nokia"));
    QCOMPARE(f->list(2)->currentText(), QStringLiteral("не вкл."));
    QVERIFY(f->box(1)->isChecked());
    QVERIFY(f->box(2)->isChecked());
    QVERIFY(!f->box(3)->isChecked());
    // isHidden tells whether the field itself was hidden, whatever the state of its parents, so it
    // shows the dialog's own decision about the custom fields.
    QVERIFY(f->edit(3)->isHidden());
    QVERIFY(f->edit(7)->isHidden());

    const QFont number = f->dialog.findChild<QLabel *>(QStringLiteral("Label10"))->font();
    QCOMPARE(number.family(), QStringLiteral("Palatino Linotype"));
    // The size has to be set in pixels: pixelSize() gives -1 for a font whose size was set in
    // points.
    QCOMPARE(number.pixelSize(), 19);
    QVERIFY(number.bold() && number.italic());
    QCOMPARE(f->button(f->dialog, 1)->text(), QStringLiteral("ОК"));
    QCOMPARE(f->button(f->dialog, 1)->font().pixelSize(), 19);
    QVERIFY(f->list(1)->font().bold());
}

void NewTicketDialogTest::tabOrder()
{
    f->open();
    // Both custom entries are picked first because Tab skips hidden fields; otherwise Edit3 and
    // Edit7 would be missing from the chain.
    f->pick(1, tickets::kCustomEntry);
    f->pick(2, tickets::kCustomEntry);
    // Picking moved the focus to a custom field, so it is brought back to the start. Fourteen Tabs
    // from Edit1 then give fifteen names, ending on BitBtn2.
    f->edit(1)->setFocus();
    QStringList visited {f->focusName()};
    for (int i = 0; i < 14; ++i) {
        QTest::keyClick(f->dialog.focusWidget(), Qt::Key_Tab);
        visited << f->focusName();
    }
    QCOMPARE(visited,
             QStringList({"Edit1", "Edit2", "ComboBox1", "Edit3", "Edit4", "Edit5", "Edit6",
                          "ComboBox2", "Edit7", "Edit8", "CheckBox1", "CheckBox2", "CheckBox3",
                          "BitBtn1", "BitBtn2"}));
}

// Fields 2, 5 and 8 let through digits, the hyphen and the full stop and drop the rest one
// character at a time: "+7 (912) 3" becomes "79123". Fields 1, 4 and 6 take everything.
void NewTicketDialogTest::typedIntoDigitFields_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("phone: digits, hyphen, full stop") << 2 << "8-912.34"
                                                      << "8-912.34";
    QTest::newRow("phone: plus, spaces, brackets") << 2 << "+7 (912) 3"
                                                   << "79123";
    QTest::newRow("phone: letters") << 2 << "a1bЖ2"
                                    << "12";
    QTest::newRow("phone: only a hyphen") << 2 << "-"
                                          << "-";
    QTest::newRow("IMEI: letters and spaces") << 5 << "35 12a3/4"
                                              << "351234";
    // The comma, the space and the letters go, but the full stop that ends "руб." is an allowed
    // character and stays, which gives "1500." and not "1500".
    QTest::newRow("price: comma and currency") << 8 << "1,500 руб."
                                               << "1500.";
    QTest::newRow("name takes everything") << 1 << "Иванов +7 a"
                                           << "Иванов +7 a";
    QTest::newRow("model takes everything") << 4 << "N 95 +"
                                            << "N 95 +";
    QTest::newRow("battery takes everything") << 6 << "BL-5C x"
                                              << "BL-5C x";
}

void NewTicketDialogTest::typedIntoDigitFields()
{
    QFETCH(int, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    f->open();
    f->type(field, typed);
    QCOMPARE(f->edit(field)->text(), shown);

    // Backspace gets through the filter; Tab and Esc put nothing into the field.
    QTest::keyClick(f->edit(field), Qt::Key_Backspace);
    // One character fewer than was shown: "351234" becomes "35123", and the lone hyphen leaves an
    // empty field.
    QCOMPARE(f->edit(field)->text(), shown.chopped(1));
    QTest::keyClick(f->edit(field), Qt::Key_Escape);
    QCOMPARE(f->edit(field)->text(), shown.chopped(1));
    // A QDialog normally rejects itself on Esc, so this checks that the dialog keeps that key from
    // closing it.
    QVERIFY(f->dialog.isVisible());
}

void NewTicketDialogTest::refusedKeyLeavesSelectionAlone_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("key");
    QTest::newRow("phone, a letter") << 2 << "a";
    QTest::newRow("phone, a space") << 2 << " ";
    QTest::newRow("IMEI, a plus") << 5 << "+";
    QTest::newRow("price, a Cyrillic letter") << 8 << "р";
}

// A refused key must not reach the field at all: typed over a selection, it would
// otherwise replace the selected text with nothing.
void NewTicketDialogTest::refusedKeyLeavesSelectionAlone()
{
    QFETCH(int, field);
    QFETCH(QString, key);
    f->open();
    // Made only of characters that the phone, IMEI and price fields all accept, so the same text
    // serves each row.
    f->type(field, QStringLiteral("8-912"));
    f->edit(field)->selectAll();
    typeText(f->edit(field), key);
    QCOMPARE(f->edit(field)->text(), QStringLiteral("8-912"));
    // The text alone would not show a key that merely dropped the selection, so the selection is
    // compared too.
    QCOMPARE(f->edit(field)->selectedText(), QStringLiteral("8-912"));
}

// Pasted text is filtered like typed text, and the cursor ends behind the characters that were
// kept. Pasting "a34 b" at position 2 of "1290" keeps "34", giving "123490" with the cursor at 2 +
// 2 = 4.
void NewTicketDialogTest::pastedIntoFields_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("cursorAfter");
    QTest::newRow("phone number with plus and spaces") << 2 << "" << 0 << "+7 (912) 345-67-89"
                                                       << "7912345-67-89" << 13;
    QTest::newRow("into the middle") << 5 << "1290" << 2 << "a34 b"
                                     << "123490" << 4;
    // One character does get in: the full stop after "руб" passes the filter, so "12" becomes
    // "12." and the cursor moves from 2 to 3. The row below is the one where nothing is kept.
    QTest::newRow("nothing that fits") << 8 << "12" << 2 << "руб. "
                                       << "12." << 3;
    QTest::newRow("letters only") << 2 << "12" << 1 << "abc"
                                  << "12" << 1;
    QTest::newRow("a line break") << 8 << "" << 0 << "100\n200"
                                  << "100200" << 6;
    QTest::newRow("name keeps everything") << 1 << "" << 0 << "Петров +7 a"
                                           << "Петров +7 a" << 11;
}

void NewTicketDialogTest::pastedIntoFields()
{
    QFETCH(int, field);
    QFETCH(QString, before);
    QFETCH(int, cursor);
    QFETCH(QString, pasted);
    QFETCH(QString, after);
    QFETCH(int, cursorAfter);
    f->open();
    QLineEdit *edit = f->edit(field);
    edit->setText(before);
    edit->setFocus();
    // Comes after setText, which puts the cursor at the end of the new text.
    edit->setCursorPosition(cursor);
    QApplication::clipboard()->setText(pasted);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->text(), after);
    QCOMPARE(edit->cursorPosition(), cursorAfter);
}

// The field is given by object name and not by number, since the chain also passes through the two
// lists. An empty message means that Enter is accepted and only moves the focus.
void NewTicketDialogTest::enterChain_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focusAfter");
    const QString none;
    QTest::newRow("name empty") << "Edit1"
                                << ""
                                << "Введите Ф.И.О."
                                << "Edit1";
    // A single space counts as a filled name: the check is for an empty field and does not trim.
    QTest::newRow("name a space") << "Edit1"
                                  << " " << none << "Edit2";
    QTest::newRow("phone empty") << "Edit2"
                                 << "" << kPhoneMessage << "Edit2";
    // The filter drops all three characters, so the field is still empty when Enter comes and the
    // answer is the same as for an untouched phone.
    QTest::newRow("phone refused only") << "Edit2"
                                        << "+ a" << kPhoneMessage << "Edit2";
    QTest::newRow("phone a hyphen") << "Edit2"
                                    << "-" << none << "ComboBox1";
    // Enter in the list goes straight to the model even with Edit3 on screen. Edit3 is reached by
    // picking the custom entry or with Tab.
    QTest::newRow("maker list passes the custom field") << "ComboBox1"
                                                        << "" << none << "Edit4";
    QTest::newRow("custom maker empty") << "Edit3"
                                        << ""
                                        << "Введите производителя телефона"
                                        << "Edit3";
    QTest::newRow("custom maker") << "Edit3"
                                  << "Xiaomi" << none << "Edit4";
    QTest::newRow("model empty") << "Edit4"
                                 << ""
                                 << "Введите модель телефона"
                                 << "Edit4";
    QTest::newRow("model") << "Edit4"
                           << "3310" << none << "Edit5";
    QTest::newRow("IMEI empty") << "Edit5"
                                << ""
                                << "Введите IMEI"
                                << "Edit5";
    QTest::newRow("IMEI") << "Edit5"
                          << "3512" << none << "Edit6";
    QTest::newRow("battery empty needs nothing") << "Edit6"
                                                 << "" << none << "ComboBox2";
    QTest::newRow("fault list passes the custom field") << "ComboBox2"
                                                        << "" << none << "Edit8";
    QTest::newRow("custom fault empty") << "Edit7"
                                        << ""
                                        << "Введите неисправность"
                                        << "Edit7";
    QTest::newRow("custom fault") << "Edit7"
                                  << "экран" << none << "Edit8";
}

void NewTicketDialogTest::enterChain()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, focusAfter);
    // Both custom fields on screen, so that the lists have something to pass over.
    f->open();
    f->pick(1, tickets::kCustomEntry);
    f->pick(2, tickets::kCustomEntry);
    auto *start = f->dialog.findChild<QWidget *>(field);
    // Set after the picks, because each of them takes the focus to its custom field.
    start->setFocus();
    if (!typed.isEmpty())
        typeText(start, typed);
    if (!message.isEmpty())
        f->answerMessage();
    QTest::keyClick(start, Qt::Key_Return);
    QCOMPARE(f->messages, message.isEmpty() ? QStringList() : QStringList {message});
    // Checked only when a message is due, as focusDuringMessage is filled in by the handler while
    // the box is up.
    if (!message.isEmpty())
        QCOMPARE(f->focusDuringMessage, field);
    QCOMPARE(f->focusName(), focusAfter);
    f->checkNothingWritten();
}

void NewTicketDialogTest::enterInPriceFieldRunsOk()
{
    f->open();
    // With only the name filled in, the phone is the first thing OK finds missing, so the focus
    // must jump from the price back to Edit2.
    f->type(1, QStringLiteral("Иванов"));
    f->edit(8)->setFocus();
    // The checks of OK come first.
    f->answerMessage();
    // Key_Enter is the key on the number pad and Key_Return the main one; the test uses one for
    // the refused attempt and the other for the accepted one, so both must run OK.
    QTest::keyClick(f->edit(8), Qt::Key_Enter);
    QCOMPARE(f->messages, QStringList {kPhoneMessage});
    QCOMPARE(f->focusName(), QStringLiteral("Edit2"));
    f->checkNothingWritten();

    f->fillValid();
    f->answerPromptWithNo();
    // Returns only when the prompt has been answered and the dialog closed, so the checks below
    // see the finished ticket.
    QTest::keyClick(f->edit(8), Qt::Key_Return);
    QVERIFY(f->promptSeen);
    QCOMPARE(f->reg.vars.RecordCount, 1);
    QCOMPARE(f->recorder.saves.size(), qsizetype(1));
    QVERIFY(!f->dialog.isVisible());
}

void NewTicketDialogTest::escAndEnterOnButtonsDoNotClose()
{
    f->open();
    f->fillValid();
    // A text field, a check box and both buttons. Enter on a focused button must not press it: on
    // the first it would save the ticket, on the second it would close the dialog. The form is
    // filled in, so a stray OK would get through and be noticed.
    for (QWidget *target : std::initializer_list<QWidget *> {
             f->edit(1), f->box(1), f->button(f->dialog, 1), f->button(f->dialog, 2)}) {
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Escape);
        QTest::keyClick(target, Qt::Key_Return);
        QVERIFY2(f->dialog.isVisible(), qPrintable(target->objectName()));
    }
    f->checkNothingWritten();
}

// The first rows leave one thing out each; the later ones leave out several to fix the order of
// the checks: name, phone, custom maker, model, IMEI, custom fault. Only the first failure is
// reported, so a reordering in the dialog shows up here.
void NewTicketDialogTest::okChecks_data()
{
    QTest::addColumn<QList<int>>("emptied");
    QTest::addColumn<bool>("customMaker");
    QTest::addColumn<bool>("customFault");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("message");
    QTest::newRow("name") << QList<int> {1} << false << false << "Edit1"
                          << "Введите Ф.И.О.";
    QTest::newRow("phone") << QList<int> {2} << false << false << "Edit2" << kPhoneMessage;
    QTest::newRow("custom maker") << QList<int> {} << true << false << "Edit3"
                                  << "Введите производителя телефона";
    QTest::newRow("model") << QList<int> {4} << false << false << "Edit4"
                           << "Введите модель телефона";
    QTest::newRow("IMEI") << QList<int> {5} << false << false << "Edit5"
                          << "Введите IMEI";
    QTest::newRow("custom fault") << QList<int> {} << false << true << "Edit7"
                                  << "Введите неисправность";
    QTest::newRow("everything: the name first")
        << QList<int> {1, 2, 4, 5} << true << true << "Edit1"
        << "Введите Ф.И.О.";
    QTest::newRow("phone before custom maker")
        << QList<int> {2} << true << true << "Edit2" << kPhoneMessage;
    QTest::newRow("custom maker before model") << QList<int> {4, 5} << true << true << "Edit3"
                                               << "Введите производителя телефона";
    QTest::newRow("model before IMEI") << QList<int> {4, 5} << false << false << "Edit4"
                                       << "Введите модель телефона";
    QTest::newRow("IMEI before custom fault") << QList<int> {5} << false << true << "Edit5"
                                              << "Введите IMEI";
}

void NewTicketDialogTest::okChecks()
{
    QFETCH(QList<int>, emptied);
    QFETCH(bool, customMaker);
    QFETCH(bool, customFault);
    QFETCH(QString, focus);
    QFETCH(QString, message);
    f->open();
    f->fillValid();
    // Picking the custom entry is what makes the form incomplete: its field appears and is left
    // empty.
    if (customMaker)
        f->pick(1, tickets::kCustomEntry);
    if (customFault)
        f->pick(2, tickets::kCustomEntry);
    for (int field : emptied)
        f->edit(field)->clear();
    // Puts the focus away from the text fields, so that finding it in the expected one proves that
    // OK moved it there.
    f->box(1)->setFocus();

    f->answerMessage();
    QTest::mouseClick(f->button(f->dialog, 1), Qt::LeftButton);
    QCOMPARE(f->messages, QStringList {message});
    // The focus must already be in the field while the message is up, and must still be there
    // after it is closed.
    QCOMPARE(f->focusDuringMessage, focus);
    QCOMPARE(f->focusName(), focus);
    QVERIFY(f->dialog.isVisible());
    f->checkNothingWritten();
}

void NewTicketDialogTest::ticketRow_data()
{
    QTest::addColumn<int>("maker");
    QTest::addColumn<QString>("customMaker");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("customFault");
    // The state wanted for CheckBox1 to CheckBox3. In kitText the second and third parts bring
    // their own semicolon in front: battery alone gives ";АКБ", phone and charger "ТА;Зар",
    // nothing at all an empty text.
    QTest::addColumn<QList<bool>>("kit");
    QTest::addColumn<QString>("phoneModel");
    QTest::addColumn<QString>("faultText");
    QTest::addColumn<QString>("kitText");
    const QString none;
    QTest::newRow("as the dialog starts")
        << 0 << none << 0 << none << QList<bool> {1, 1, 0} << "Nokia 3310"
        << "не вкл."
        << "ТА;АКБ";
    QTest::newRow("fault shown with є, stored with е")
        << 12 << none << 8 << none << QList<bool> {1, 1, 1} << "Philips 3310"
        << "выключается"
        << "ТА;АКБ;Зар";
    // The typed maker takes the place of the list entry and is joined to the model with a space,
    // giving "Xiaomi 3310"; the word "другой" does not reach the register.
    QTest::newRow("custom maker, battery only")
        << 13 << "Xiaomi" << 12 << none << QList<bool> {0, 1, 0} << "Xiaomi 3310"
        << "Не видит SIM"
        << ";АКБ";
    QTest::newRow("custom fault, nothing handed over")
        << 10 << none << 13 << "не заряжается" << QList<bool> {0, 0, 0} << "Benq-Siemens 3310"
        << "не заряжается"
        << "";
    QTest::newRow("phone and charger")
        << 2 << none << 11 << none << QList<bool> {1, 0, 1} << "SonyEricsson 3310"
        << "звук при разговоре"
        << "ТА;Зар";
}

void NewTicketDialogTest::ticketRow()
{
    QFETCH(int, maker);
    QFETCH(QString, customMaker);
    QFETCH(int, fault);
    QFETCH(QString, customFault);
    QFETCH(QList<bool>, kit);
    QFETCH(QString, phoneModel);
    QFETCH(QString, faultText);
    QFETCH(QString, kitText);
    // Set before the dialog opens, since the label with the number is checked right after.
    f->reg.vars.NextTicketNo = 41;
    f->open();
    QCOMPARE(f->label(10), QStringLiteral("Квитанция №41"));
    f->fillValid();
    f->pick(1, maker);
    if (!customMaker.isEmpty())
        f->type(3, customMaker);
    f->pick(2, fault);
    if (!customFault.isEmpty())
        f->type(7, customFault);
    for (int i = 0; i < 3; ++i) {
        // Clicks only the boxes that differ from the wanted state. The dialog starts with 1, 1, 0,
        // so for 1, 0, 1 the second and third are clicked and the first is left alone.
        if (f->box(i + 1)->isChecked() != kit[i])
            QTest::mouseClick(f->box(i + 1), Qt::LeftButton, {}, QPoint(6, 8)); // on the tick
    }
    // The clock has moved on since the dialog opened.
    f->reg.vars.TodayText = QStringLiteral("06.03.2009");

    f->answerPromptWithNo();
    QTest::mouseClick(f->button(f->dialog, 1), Qt::LeftButton);

    // Whole rows are compared, so a cell not named here has to be empty. Writing to a further
    // column in the dialog means adding it here.
    RowCells expected;
    expected[colTicketNo] = QStringLiteral("41");
    expected[colClientName] = QStringLiteral("Иванов Иван");
    expected[colClientPhone] = QStringLiteral("8-912-345");
    expected[colPhoneModel] = phoneModel;
    expected[colImei] = QStringLiteral("35123");
    expected[colBatteryNo] = QStringLiteral("BL-5C");
    expected[colFault] = faultText;
    expected[colIntakeDate] = QStringLiteral("06.03.2009");
    expected[colEstimatedPrice] = QStringLiteral("500");
    expected[colStatus] = QStringLiteral("-");
    expected[colKit] = kitText;
    // Saved with the row and both counters in place, before the prompt marked the row.
    QCOMPARE(f->recorder.saves.size(), qsizetype(1));
    QCOMPARE(f->recorder.saves.first().row(1), expected);
    QCOMPARE(f->recorder.saves.first().vars.RecordCount, 1);
    QCOMPARE(f->recorder.saves.first().vars.NextTicketNo, 42);
    QVERIFY(f->promptSeen);
    // The mark is put in by the prompt's "Нет" after the save. The count of saves above was taken
    // after the prompt had closed, so marking the row does not save the register again.
    expected[colReceiptMark] = QStringLiteral("-");
    QCOMPARE(f->reg.table.rowCells(1), expected);
    QCOMPARE(f->reg.table.rowCells(2), RowCells {});
}

void NewTicketDialogTest::dialogStaysBehindPromptAndClosesWithIt()
{
    f->open();
    f->fillValid();
    f->answerPromptWithNo();
    QTest::mouseClick(f->button(f->dialog, 1), Qt::LeftButton);
    QVERIFY(f->promptSeen);
    QVERIFY(f->dialogBehindPrompt);
    QVERIFY(!f->prompt.isVisible());
    QVERIFY(!f->dialog.isVisible());
    // Rejected even though a ticket was taken, the same as after a cancel: result() does not tell
    // the two apart.
    QCOMPARE(f->dialog.result(), int(QDialog::Rejected));
}

void NewTicketDialogTest::customFieldsAcrossTwoTickets()
{
    f->open();
    f->fillValid();
    f->pick(1, tickets::kCustomEntry);
    QCOMPARE(f->focusName(), QStringLiteral("Edit3"));
    f->type(3, QStringLiteral("Xiaomi"));
    f->pick(2, tickets::kCustomEntry);
    QCOMPARE(f->focusName(), QStringLiteral("Edit7"));
    f->type(7, QStringLiteral("экран"));
    f->answerPromptWithNo();
    QTest::mouseClick(f->button(f->dialog, 1), Qt::LeftButton);
    QCOMPARE(f->reg.table.cell(colPhoneModel, 1), QStringLiteral("Xiaomi 3310"));
    QCOMPARE(f->reg.table.cell(colFault, 1), QStringLiteral("экран"));

    // The next opening: both lists on their custom entries, the maker's field hidden, the
    // fault's field on screen, both empty.
    f->open();
    QCOMPARE(f->label(10), QStringLiteral("Квитанция №2"));
    QCOMPARE(f->list(1)->currentText(), QStringLiteral("другой"));
    QCOMPARE(f->list(2)->currentText(), QStringLiteral("другое"));
    // The two custom fields behave differently on reopening: both lists keep their custom entry,
    // but only the fault's field is on screen. That is why the next confirmation stops at the
    // maker.
    QVERIFY(f->edit(3)->isHidden());
    QVERIFY(!f->edit(7)->isHidden());
    QCOMPARE(f->edit(3)->text(), QString());
    QCOMPARE(f->edit(7)->text(), QString());
    for (int field : {1, 2, 4, 5, 6, 8})
        QCOMPARE(f->edit(field)->text(), QString());

    // Confirming without touching the maker list brings the hidden field back.
    f->fillValid();
    // Gives the fault a text that must survive the refused OK and the later change of list entry,
    // where it is looked for again.
    f->type(7, QStringLiteral("экран"));
    f->answerMessage();
    QTest::mouseClick(f->button(f->dialog, 1), Qt::LeftButton);
    QCOMPARE(f->messages, QStringList {"Введите производителя телефона"});
    QVERIFY(!f->edit(3)->isHidden());
    QCOMPARE(f->focusDuringMessage, QStringLiteral("Edit3"));
    // Still the one ticket from the first half: the refused confirmation added nothing.
    QCOMPARE(f->reg.vars.RecordCount, 1);

    // Another entry hides a custom field without emptying it.
    f->type(3, QStringLiteral("Honor"));
    f->pick(1, 0);
    QVERIFY(f->edit(3)->isHidden());
    QCOMPARE(f->edit(3)->text(), QStringLiteral("Honor"));
    f->pick(2, 1);
    QVERIFY(f->edit(7)->isHidden());
    QCOMPARE(f->edit(7)->text(), QStringLiteral("экран"));
}

void NewTicketDialogTest::cancelAndCloseBoxChangeNothing_data()
{
    QTest::addColumn<bool>("byCloseBox");
    QTest::newRow("Отмена") << false;
    QTest::newRow("close box") << true;
}

void NewTicketDialogTest::cancelAndCloseBoxChangeNothing()
{
    QFETCH(bool, byCloseBox);
    f->open();
    f->fillValid();
    if (byCloseBox)
        f->dialog.close();
    else
        QTest::mouseClick(f->button(f->dialog, 2), Qt::LeftButton);
    QVERIFY(!f->dialog.isVisible());
    // The close box and the cancel button must end in the same result.
    QCOMPARE(f->dialog.result(), int(QDialog::Rejected));
    f->checkNothingWritten();

    f->open();
    // The number was only shown and not used up, so the next opening offers it again; the fields
    // filled in before the cancel are empty.
    QCOMPARE(f->label(10), QStringLiteral("Квитанция №1"));
    QCOMPARE(f->edit(1)->text(), QString());
}

void NewTicketDialogTest::refusedWhenTableIsFull()
{
    // Only the counter is raised; the rows stay empty. The check depends on RecordCount alone, and
    // the empty last row can show that nothing was written to it.
    f->reg.vars.RecordCount = kMaxTickets;
    // Larger than any row number, so a mix-up of ticket number and row would show.
    f->reg.vars.NextTicketNo = 70000;
    f->open();
    f->fillValid();
    f->answerMessage();
    QTest::mouseClick(f->button(f->dialog, 1), Qt::LeftButton);
    QCOMPARE(f->messages,
             QStringList {"Нет места для новой квитанции: в базе уже 65534 квитанции"});
    // The dialog stays open with its fields as typed, which is why the second attempt below clicks
    // OK without filling them in again.
    QVERIFY(f->dialog.isVisible());
    QCOMPARE(f->reg.vars.RecordCount, kMaxTickets);
    QCOMPARE(f->reg.vars.NextTicketNo, 70000);
    QCOMPARE(f->reg.table.rowCells(kMaxTickets), RowCells {});
    QCOMPARE(f->recorder.saves.size(), qsizetype(0));
    QVERIFY(!f->promptSeen);

    // One ticket fewer, and the last row takes it.
    f->reg.vars.RecordCount = kMaxTickets - 1;
    f->answerPromptWithNo();
    QTest::mouseClick(f->button(f->dialog, 1), Qt::LeftButton);
    // The refused attempt did not use up the number, so 70000 is still the one given, now in the
    // last row the table allows.
    QCOMPARE(f->reg.table.cell(colTicketNo, kMaxTickets), QStringLiteral("70000"));
    QCOMPARE(f->reg.vars.RecordCount, kMaxTickets);
    QCOMPARE(f->recorder.saves.size(), qsizetype(1));
}

// The largest ticket number is given like any other; only the one after it, which does not
// exist, is refused.
void NewTicketDialogTest::largestNumberTakenTheNextRefused()
{
    const qint32 last = std::numeric_limits<qint32>::max();
    // One short of the largest number, so the loop takes the last two: 2147483646 and then
    // 2147483647.
    f->reg.vars.NextTicketNo = last - 1;
    for (const char *number : {"2147483646", "2147483647"}) {
        f->open();
        QCOMPARE(f->label(10), QStringLiteral("Квитанция №") + QLatin1String(number));
        f->fillValid();
        f->answerPromptWithNo();
        QTest::mouseClick(f->button(f->dialog, 1), Qt::LeftButton);
        QVERIFY(f->promptSeen);
        // Reset on each turn, so the second ticket has to bring up its own prompt and the last
        // check can show that the refused one did not.
        f->promptSeen = false;
        QCOMPARE(f->reg.table.cell(colTicketNo, f->reg.vars.RecordCount), QLatin1String(number));
    }
    QCOMPARE(f->reg.vars.RecordCount, 2);
    QCOMPARE(f->recorder.saves.size(), qsizetype(2));
    // Taking 2147483647 leaves the counter on the value that stands for no number left, and the
    // save made for that ticket already holds it.
    QCOMPARE(f->recorder.saves.last().vars.NextTicketNo, tickets::kNumbersRunOut);

    f->open();
    // The label shows the number after the largest, but OK refuses to give it.
    QCOMPARE(f->label(10), QStringLiteral("Квитанция №2147483648"));
    f->fillValid();
    f->answerMessage();
    QTest::mouseClick(f->button(f->dialog, 1), Qt::LeftButton);
    QCOMPARE(f->messages, QStringList {"Нет свободного номера для новой квитанции"});
    // A refusal leaves the counter where it is, so every later attempt is refused as well.
    QCOMPARE(f->reg.vars.NextTicketNo, tickets::kNumbersRunOut);
    QCOMPARE(f->reg.vars.RecordCount, 2);
    QCOMPARE(f->reg.table.rowCells(3), RowCells {});
    QCOMPARE(f->recorder.saves.size(), qsizetype(2));
    QVERIFY(!f->promptSeen);
    TOLVIK_VERIFY_ALL_ANSWERED(f->answerer);
}

// The run-out counter goes through the register file and back as it is.
void NewTicketDialogTest::runOutCounterIsStored()
{
    testsupport::WorkingFolder folder;
    TicketTable table;
    RowCells row;
    row[colTicketNo] = QStringLiteral("2147483647");
    table.setRowCells(1, row);
    ProgramVariables stored;
    stored.NextTicketNo = tickets::kNumbersRunOut;
    // Saving and opening use separate RegisterFile objects, and the reading side starts with a new
    // table and new variables, so the value compared can only have come from the file.
    QVERIFY(RegisterFile().save(table, stored));
    TicketTable readTable;
    ProgramVariables read;
    QCOMPARE(RegisterFile().open(readTable, read), RegisterFile::OpenResult::Opened);
    QCOMPARE(read.NextTicketNo, tickets::kNumbersRunOut);
}

// The class with Q_OBJECT is defined in this .cpp, so its moc file has to be included after it.
TOLVIK_TEST_CLASS(NewTicketDialogTest)
#include "test_NewTicketDialog.moc"
