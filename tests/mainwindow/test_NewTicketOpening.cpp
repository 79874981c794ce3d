// Taking a ticket in from the main window: "Новый" and Ctrl+N, the dialog's number and date,
// the register file written, the print prompt answered.
#include "MainWindowHarness.h"
#include "TestMain.h"

#include "dialogs/Unit2.h"
#include "platform/Cp1251.h"
#include "receipts/Unit5.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QtEndian>

#include <memory>

using namespace tickets;
using testsupport::ModalAnswerer;
using testsupport::typeText;

namespace {

// Finds a widget by its object name among the window's descendants. For an unknown name it prints
// the name and returns null; the callers use the result at once, so that message tells which
// widget was meant.
template<class T> T *child(QWidget *window, const QString &name)
{
    T *found = window->findChild<T *>(name);
    if (!found)
        qWarning("no %s", qPrintable(name));
    return found;
}

// Reads the text of the named label as it is at the moment of the call. The tests call it inside a
// handler, while the dialog is open.
QString labelText(QWidget *window, const QString &name)
{
    return child<QLabel>(window, name)->text();
}

// One record of the register file as the writer lays it out in a fresh run: each text field a
// length byte and the code page bytes, zeros after them and in the gap.
QByteArray expectedRecord(const RowCells &cells, qint32 nextTicketNo)
{
    // The size is fixed by the layout: the number at offset 920 takes four bytes, which ends the
    // record at 924. Starting from zeros leaves empty cells and unused field ends as they must be.
    QByteArray record(924, '\0');
    for (int c = 0; c < kColumnCount; ++c) {
        const QByteArray bytes = platform::toCp1251(cells[c]);
        // Fields lie 51 bytes apart: for column 1 the length byte is at 51 and the text starts at
        // 52. A text may take at most 50 bytes, or it would run into the next field.
        record[51 * c] = char(bytes.size());
        // As many bytes are replaced as are put in, so the record keeps its size and later offsets
        // stay right.
        record.replace(51 * c + 1, bytes.size(), bytes);
    }
    // The byte order is fixed whatever the host: the number 2 becomes 02 00 00 00.
    qToLittleEndian<qint32>(nextTicketNo, record.data() + 920);
    return record;
}

} // namespace

class NewTicketOpeningTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstTicketOfANewRegister_data();
    void firstTicketOfANewRegister();
    void intakeDateIsTheDateOfOk();
    void openingWhileOnScreenOnlyResetsTheDialog();

private:
    void startProgram(bool withRegisterFile);
    void openNewTicket(bool byButton);
    void fill(QWidget *dialog);
    void answerPromptWithNo();

    // Owns the whole running program. The three raw pointers below point into it and must not be
    // used after app.reset().
    std::unique_ptr<testsupport::MainWindowHarness> app;
    testsupport::FixedClock *clock = nullptr;
    ModalAnswerer *answerer = nullptr;
    mainwindow::TForm1 *form1 = nullptr;
    // How the prompt found the new-ticket dialog: on screen behind it, and whether the
    // ticket was already saved when it opened.
    bool dialogBehindPrompt = false;
    // The bytes of base.dat read while the prompt was open, compared afterwards with the finished
    // file to prove that saving came first.
    QByteArray fileWhenPromptOpened;
};

void NewTicketOpeningTest::init()
{
    // Qt Test calls init() before each data row too, so the button run and the Ctrl+N run both
    // start with a fresh program.
    app = std::make_unique<testsupport::MainWindowHarness>();
    clock = &app->clock;
    answerer = &app->answerer;
}

void NewTicketOpeningTest::cleanup()
{
    // Must come before app.reset(), because the answerer is part of the harness.
    TOLVIK_VERIFY_ALL_ANSWERED(*answerer);
    app.reset();
    form1 = nullptr;
    QCOMPARE(testsupport::visibleTopLevelWindows(), QStringList());
}

// Starts the program with an empty base.dat, or with none. Without the file a message box is
// expected at start, so its OK is queued before the windows are created.
void NewTicketOpeningTest::startProgram(bool withRegisterFile)
{
    if (withRegisterFile)
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), {}));
    else
        answerer->pressInMessageBox(QStringLiteral("OK"));
    app->createWindows();
    form1 = app->form;
    // The tests tick the clock themselves.
    app->stopClock();
    // One tick by hand brings the form's date up to the fixed clock. A test that wants the date to
    // be set before this must move the clock before calling startProgram().
    form1->Timer1Timer();
    QVERIFY(app->showMainWindow());
}

void NewTicketOpeningTest::openNewTicket(bool byButton)
{
    // Window shortcuts in Qt react only in the active window, so Ctrl+N would be lost without
    // this. The handlers for the dialogs must be queued before this method is called, since the
    // dialog is modal and holds up the click or key press until it closes.
    QVERIFY(app->activate());
    if (byButton)
        QTest::mouseClick(child<QPushButton>(form1, QStringLiteral("BitBtn2")), Qt::LeftButton);
    else
        QTest::keyClick(form1, Qt::Key_N, Qt::ControlModifier);
}

// Types some characters that do not reach the stored row: "+7 912-55" is kept as "7912-55", "3590
// 01" as "359001" and "1200р" as "1200". "E71" is joined to the brand chosen in the dialog, giving
// "Nokia E71".
void NewTicketOpeningTest::fill(QWidget *dialog)
{
    typeText(child<QLineEdit>(dialog, QStringLiteral("Edit1")), QStringLiteral("Петров П.П."));
    typeText(child<QLineEdit>(dialog, QStringLiteral("Edit2")), QStringLiteral("+7 912-55"));
    typeText(child<QLineEdit>(dialog, QStringLiteral("Edit4")), QStringLiteral("E71"));
    typeText(child<QLineEdit>(dialog, QStringLiteral("Edit5")), QStringLiteral("3590 01"));
    typeText(child<QLineEdit>(dialog, QStringLiteral("Edit8")), QStringLiteral("1200р"));
}

void NewTicketOpeningTest::answerPromptWithNo()
{
    // Queue this after the handler of the new-ticket dialog, as the prompt opens second. Form5 is
    // looked up when the handler runs, not when it is queued.
    answerer->handleWith([this](QWidget *window) {
        if (window != form1->dialogs().Form5) {
            // Another window in the prompt's place is closed, so that the test goes on to its
            // checks instead of waiting in a modal loop. The close is queued to take effect after
            // the handler has returned.
            QMetaObject::invokeMethod(window, "close", Qt::QueuedConnection);
            return;
        }
        // Both facts hold only while the prompt is open, so they are recorded here and checked by
        // the test later.
        dialogBehindPrompt = form1->dialogs().Form2->isVisible();
        fileWhenPromptOpened = testsupport::readFile(QStringLiteral("base.dat"));
        ModalAnswerer::clickLater(child<QPushButton>(window, QStringLiteral("BitBtn2")));
    });
}

void NewTicketOpeningTest::firstTicketOfANewRegister_data()
{
    QTest::addColumn<bool>("byButton");
    QTest::newRow("Новый") << true;
    QTest::newRow("Ctrl+N") << false;
}

void NewTicketOpeningTest::firstTicketOfANewRegister()
{
    QFETCH(bool, byButton);
    startProgram(false);

    QStringList seen;
    // The labels and lists are read before fill() so that they show the dialog as it opened. The
    // local list can be captured by reference because openNewTicket() returns after the dialog has
    // closed.
    answerer->handleWith([&](QWidget *dialog) {
        seen << dialog->windowTitle() << labelText(dialog, QStringLiteral("Label10"))
             << labelText(dialog, QStringLiteral("Label9"))
             << child<QComboBox>(dialog, QStringLiteral("ComboBox1"))->currentText()
             << child<QComboBox>(dialog, QStringLiteral("ComboBox2"))->currentText();
        fill(dialog);
        ModalAnswerer::clickLater(child<QPushButton>(dialog, QStringLiteral("BitBtn1")));
    });
    answerPromptWithNo();
    openNewTicket(byButton);

    QCOMPARE(seen,
             QStringList({"Новая квитанция", "Квитанция №1", "от 05.03.2009", "Nokia", "не вкл."}));
    QVERIFY(!form1->dialogs().Form2->isVisible());
    // A reference, so the checks after the second opening see the current values and not a copy
    // from here.
    const ProgramVariables &vars = form1->vars();
    QCOMPARE(vars.RecordCount, 1);
    QCOMPARE(vars.NextTicketNo, 2);

    // The fault, the kit and the brand "Nokia" were not typed by fill(): they come from what the
    // dialog offers on opening.
    RowCells row;
    row[colTicketNo] = QStringLiteral("1");
    row[colClientName] = QStringLiteral("Петров П.П.");
    row[colClientPhone] = QStringLiteral("7912-55");
    row[colPhoneModel] = QStringLiteral("Nokia E71");
    row[colImei] = QStringLiteral("359001");
    row[colFault] = QStringLiteral("не вкл.");
    row[colIntakeDate] = QStringLiteral("05.03.2009");
    row[colEstimatedPrice] = QStringLiteral("1200");
    row[colStatus] = QStringLiteral("-");
    row[colKit] = QStringLiteral("ТА;АКБ");
    // Written before the prompt; the prompt's "-" waits for the next save.
    const QByteArray file = testsupport::readFile(QStringLiteral("base.dat"));
    QCOMPARE(file, expectedRecord(row, 2));
    QVERIFY(dialogBehindPrompt);
    QCOMPARE(fileWhenPromptOpened, file);
    row[colReceiptMark] = QStringLiteral("-");
    QCOMPARE(form1->table().rowCells(1), row);

    // The next opening: the next number, the fields empty. The close box changes nothing.
    seen.clear();
    answerer->handleWith([&](QWidget *dialog) {
        seen << labelText(dialog, QStringLiteral("Label10"))
             << child<QLineEdit>(dialog, QStringLiteral("Edit1"))->text()
             << child<QLineEdit>(dialog, QStringLiteral("Edit5"))->text();
        typeText(child<QLineEdit>(dialog, QStringLiteral("Edit1")), QStringLiteral("Сидоров"));
        QMetaObject::invokeMethod(dialog, "close", Qt::QueuedConnection);
    });
    openNewTicket(byButton);
    QCOMPARE(seen, QStringList({"Квитанция №2", "", ""}));
    QCOMPARE(vars.RecordCount, 1);
    QCOMPARE(vars.NextTicketNo, 2);
    // The typed "Сидоров" is dropped with the dialog, and number 2 is not used up: it stays the
    // next one.
    QCOMPARE(form1->table().rowCells(2), RowCells {});
    QCOMPARE(testsupport::readFile(QStringLiteral("base.dat")), file);
}

void NewTicketOpeningTest::intakeDateIsTheDateOfOk()
{
    // Two seconds before the moment of OK, and set before the start so that the first tick already
    // gives 5 March.
    clock->set(QDateTime(QDate(2009, 3, 5), QTime(23, 59, 59)));
    startProgram(true);

    QString dateLine;
    answerer->handleWith([&](QWidget *dialog) {
        dateLine = labelText(dialog, QStringLiteral("Label9"));
        fill(dialog);
        // Midnight passes while the dialog is open. The tick brings the new date to the main form,
        // so the stored date is 06.03.2009 although the label was read as 05.03.2009.
        clock->set(QDateTime(QDate(2009, 3, 6), QTime(0, 0, 1)));
        form1->Timer1Timer();
        ModalAnswerer::clickLater(child<QPushButton>(dialog, QStringLiteral("BitBtn1")));
    });
    answerPromptWithNo();
    openNewTicket(false);

    QCOMPARE(dateLine, QStringLiteral("от 05.03.2009"));
    QCOMPARE(form1->table().cell(colIntakeDate, 1), QStringLiteral("06.03.2009"));
    const QByteArray file = testsupport::readFile(QStringLiteral("base.dat"));
    QCOMPARE(file.size(), 924);
    // Eleven bytes are the length byte, 10, and the ten characters of the date. The literal is
    // split because a hex escape takes in all hex digits after it, so the leading "06" of the date
    // would become part of it.
    QCOMPARE(file.mid(51 * colIntakeDate, 11),
             QByteArray("\x0a"
                        "06.03.2009"));
}

void NewTicketOpeningTest::openingWhileOnScreenOnlyResetsTheDialog()
{
    startProgram(true);
    // The clock has passed midnight, but its timer has not ticked yet: the dialog's date
    // comes from the clock itself.
    clock->set(QDateTime(QDate(2009, 3, 6), QTime(0, 0, 0)));

    QStringList seen;
    answerer->handleWith([&](QWidget *dialog) {
        auto *name = child<QLineEdit>(dialog, QStringLiteral("Edit1"));
        typeText(name, QStringLiteral("Петров"));
        // Called directly, since the modal dialog keeps mouse clicks from the main window. The
        // second opening empties the name and renews the labels of the dialog already on screen.
        form1->BitBtn2Click(); // must come back at once, without a second modal loop
        seen << name->text() << labelText(dialog, QStringLiteral("Label10"))
             << labelText(dialog, QStringLiteral("Label9"));
        QMetaObject::invokeMethod(dialog, "close", Qt::QueuedConnection);
    });
    openNewTicket(true);
    QCOMPARE(seen, QStringList({"", "Квитанция №1", "от 06.03.2009"}));
    // Still the old day, as no tick has come. This proves that the dialog's 06.03.2009 was not
    // taken from TodayText.
    QCOMPARE(form1->vars().TodayText, QStringLiteral("05.03.2009"));
    QVERIFY(!form1->dialogs().Form2->isVisible());
    QCOMPARE(form1->vars().RecordCount, 0);
    QCOMPARE(testsupport::readFile(QStringLiteral("base.dat")), QByteArray());
}

TOLVIK_TEST_CLASS(NewTicketOpeningTest)
#include "test_NewTicketOpening.moc"
