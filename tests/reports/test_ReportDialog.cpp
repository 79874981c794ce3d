// The period report dialog as the user works it: presets, "Показать", "Отмена", closing.
#include "LocaleUnderTest.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "reports/Unit4.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tickets;
using testsupport::ModalAnswerer;

namespace {

// Appends a ticket to the register. The ticket number equals the row number, and cells that are
// not set here keep the state a new RowCells gives them.
void addTicket(TicketContents &reg, const QString &returnDate, const QString &cost,
               const QString &charged)
{
    RowCells row;
    row[colTicketNo] = QString::number(reg.vars.RecordCount + 1);
    row[colReturnDate] = returnDate;
    row[colCost] = cost;
    row[colCharged] = charged;
    // Rows count from 1, so the counter is raised before it serves as the row number; afterwards
    // it again names the last filled row.
    reg.table.setRowCells(++reg.vars.RecordCount, row);
}

// Finds the control by its object name. A name the dialog lacks gives a null pointer, which the
// callers use unchecked, so a renamed control breaks these tests at run time, not when they are
// built.
QComboBox *field(QWidget *dialog, const char *name)
{
    return dialog->findChild<QComboBox *>(QLatin1String(name));
}

QPushButton *button(QWidget *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(QLatin1String(name));
}

QList<QLabel *> resultLabels(QWidget *dialog)
{
    QList<QLabel *> labels;
    // Going by number fixes the order of the list, so that the names can be compared with
    // kAllResultLabels as a whole.
    for (int n = 1; n <= 13; ++n)
        labels << dialog->findChild<QLabel *>(QStringLiteral("Label%1").arg(n));
    return labels;
}

// The names of those of Label1 to Label13 of which the test holds.
QStringList labelsWhere(QWidget *dialog, bool (QWidget::*test)() const)
{
    QStringList names;
    for (QLabel *label : resultLabels(dialog)) {
        if ((label->*test)())
            names << label->objectName();
    }
    return names;
}

// Labels on the screen while the dialog is shown.
QStringList shownLabels(QWidget *dialog)
{
    // isVisible() is false for every child of a closed dialog, so this tells something only while
    // the dialog is on the screen.
    return labelsWhere(dialog, &QWidget::isVisible);
}

// Labels hidden by the dialog itself, which stay so at the next showing.
QStringList hiddenLabels(QWidget *dialog)
{
    // isHidden() does not follow the parent once the dialog has been shown: a label left alone by
    // the dialog would not be reported after closing, one hidden explicitly is.
    return labelsWhere(dialog, &QWidget::isHidden);
}

const QStringList kAllResultLabels
    = {"Label1", "Label2", "Label3",  "Label4",  "Label5",  "Label6", "Label7",
       "Label8", "Label9", "Label10", "Label11", "Label12", "Label13"};
const QStringList kFieldCaptions = {"Label1", "Label2", "Label3"};

// The five values in the order of the report: count, cost, charged, average, total. The texts can
// be read from hidden labels too.
QStringList valueTexts(QWidget *dialog)
{
    QStringList texts;
    for (const char *name : {"Label9", "Label10", "Label11", "Label12", "Label13"})
        texts << dialog->findChild<QLabel *>(QLatin1String(name))->text();
    return texts;
}

// Replaces the field's text by real key strokes, so that completion gets its chance to interfere,
// as it would not with a text set directly. The box must be editable, or it has no line edit.
void typeInto(QComboBox *combo, const QString &text)
{
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), text);
}

QString money(const char *number)
{
    return QLatin1String(number) + QStringLiteral(" грн. (руб.)");
}

} // namespace

class ReportDialogTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void lists();
    void fieldsKeepWhatIsTyped();
    void presets_data();
    void presets();
    void labelsAcrossOpenings();
    void typedYearOutsideTheList();
    void badNumberShowsErrorBox();
    void figuresInTheUsersLocale_data();
    void figuresInTheUsersLocale();
};

// QtTest calls this after each test function and each data row, so a dialog or message box left
// open fails the test that left it.
void ReportDialogTest::cleanup()
{
    QCOMPARE(testsupport::visibleTopLevelWindows(), QStringList());
}

void ReportDialogTest::lists()
{
    TicketContents reg;
    reports::TForm4 dialog(reg);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Отчеты"));

    QComboBox *day = field(&dialog, "ComboBox1");
    // "--" and 31 days: the index of an entry is the day itself, which lets the other tests pick
    // the 15th with index 15.
    QCOMPARE(day->count(), 32);
    QCOMPARE(day->itemText(0), QStringLiteral("--"));
    QCOMPARE(day->itemText(1), QStringLiteral("01"));
    QCOMPARE(day->itemText(31), QStringLiteral("31"));
    QCOMPARE(day->currentText(), QStringLiteral("--"));

    QComboBox *month = field(&dialog, "ComboBox2");
    // Here "--" comes last, unlike in the day list: the index is the month less one, and 12 means
    // no month.
    QCOMPARE(month->count(), 13);
    QCOMPARE(month->itemText(0), QStringLiteral("01"));
    QCOMPARE(month->itemText(11), QStringLiteral("12"));
    QCOMPARE(month->itemText(12), QStringLiteral("--"));

    QComboBox *year = field(&dialog, "ComboBox3");
    // 2008 to 2020 are 13 years, each at the index year - 2008.
    QCOMPARE(year->count(), 13);
    QCOMPARE(year->itemText(0), QStringLiteral("2008"));
    QCOMPARE(year->itemText(12), QStringLiteral("2020"));
}

void ReportDialogTest::fieldsKeepWhatIsTyped()
{
    TicketContents reg;
    reports::TForm4 dialog(reg);
    QComboBox *day = field(&dialog, "ComboBox1");
    QComboBox *year = field(&dialog, "ComboBox3");
    dialog.show();
    // Keyboard focus goes only to a widget of the active window, so the test waits for activation
    // before it asks for focus.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    // A typed "1" stays "1": no completion to "10" from the list.
    day->setFocus();
    QTRY_VERIFY(day->lineEdit()->hasFocus());
    typeInto(day, QStringLiteral("1"));
    QCOMPARE(day->currentText(), QStringLiteral("1"));
    // Enter in a field adds nothing to its list, which the presets count on.
    typeInto(year, QStringLiteral("2021"));
    QTest::keyClick(year->lineEdit(), Qt::Key_Return);
    // An editable QComboBox by default appends the entered text to its list on Enter; 14 entries
    // here would mean that this is no longer switched off.
    QCOMPARE(year->count(), 13);
    QCOMPARE(year->currentText(), QStringLiteral("2021"));
    dialog.close();
}

void ReportDialogTest::presets_data()
{
    QTest::addColumn<int>("currentMonth");
    QTest::addColumn<int>("currentYear");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("year");

    QTest::newRow("before the clock's first tick") << 0 << 0 << "--"
                                                   << "";
    QTest::newRow("March 2009") << 3 << 2009 << "03"
                                << "2009";
    QTest::newRow("first month, first year") << 1 << 2008 << "01"
                                             << "2008";
    QTest::newRow("last month, last year") << 12 << 2020 << "12"
                                           << "2020";
    // A year that is not listed leaves the field empty instead of falling back to the nearest
    // entry, while the month is still set.
    QTest::newRow("year after the list") << 6 << 2021 << "06"
                                         << "";
    QTest::newRow("year before the list") << 7 << 2007 << "07"
                                          << "";
    // Month and year are judged apart: a month of 13 gives "--" but does not spoil the valid year.
    QTest::newRow("month out of range") << 13 << 2010 << "--"
                                        << "2010";
}

void ReportDialogTest::presets()
{
    QFETCH(int, currentMonth);
    QFETCH(int, currentYear);
    QFETCH(QString, month);
    QFETCH(QString, year);

    TicketContents reg;
    reports::TForm4 dialog(reg);
    QComboBox *dayField = field(&dialog, "ComboBox1");
    QComboBox *monthField = field(&dialog, "ComboBox2");
    QComboBox *yearField = field(&dialog, "ComboBox3");
    dayField->setCurrentIndex(15);
    // What the last opening and the user left behind is replaced, except the day: from a
    // listed year, and from no year with one typed in.
    for (int earlierYear : {2009, 0}) {
        // Leaves the year index at 1 in the first round and at -1 in the second. Typing then
        // changes the text but not the index, so rows whose own index is the same show that the
        // preset replaces the text even when the index does not move.
        dialog.presetPeriod(1, earlierYear);
        typeInto(monthField, QStringLiteral("7x"));
        typeInto(yearField, QStringLiteral("1999"));

        dialog.presetPeriod(currentMonth, currentYear);
        QCOMPARE(monthField->currentText(), month);
        QCOMPARE(yearField->currentText(), year);
        // The text alone would not show whether the list entry is selected: 2020 must stand at
        // index 12, a year outside the list at -1.
        QCOMPARE(yearField->currentIndex(), year.isEmpty() ? -1 : currentYear - 2008);
        QCOMPARE(dayField->currentText(), QStringLiteral("15"));
    }
}

void ReportDialogTest::labelsAcrossOpenings()
{
    TicketContents reg;
    addTicket(reg, QStringLiteral("15.03.2009"), QStringLiteral("100"), QStringLiteral("250"));
    // Empty money cells count as zero, but the ticket itself is still counted; the second
    // opening's "2 шт." depends on it.
    addTicket(reg, QStringLiteral("16.03.2009"), QString(), QString());
    reports::TForm4 dialog(reg);
    const QStringList report
        = {QStringLiteral("1 шт."), money("100"), money("250"), money("150"), money("150")};

    // Each opening has an answerer of its own: the same dialog opens again at once.
    const auto open = [&dialog](const ModalAnswerer::Handler &user) {
        ModalAnswerer answerer;
        // Set before exec(), which does not return until the dialog closes; what the user does has
        // to happen from inside its event loop.
        answerer.handleWith(user);
        dialog.presetPeriod(3, 2009);
        dialog.exec();
        QCOMPARE(answerer.unexpected(), QStringList());
        QVERIFY(answerer.allAnswered());
    };

    // First opening: only the field captions show, the values are empty.
    QStringList shownAtFirst, shownAfterReport, textsAtFirst, textsAfterReport;
    // The handler only records what it sees, and the checks follow after exec() has returned. A
    // check that failed inside would leave the handler before the step that closes the dialog.
    open([&](QWidget *shown) {
        shownAtFirst = shownLabels(shown);
        textsAtFirst = valueTexts(shown);
        field(shown, "ComboBox1")->setCurrentIndex(15);
        QTest::mouseClick(button(shown, "Button1"), Qt::LeftButton);
        shownAfterReport = shownLabels(shown);
        textsAfterReport = valueTexts(shown);
        ModalAnswerer::clickLater(button(shown, "Button2"));
    });
    QCOMPARE(shownAtFirst, kFieldCaptions);
    QCOMPARE(textsAtFirst, QStringList(5, QString()));
    QCOMPARE(shownAfterReport, kAllResultLabels);
    QCOMPARE(textsAfterReport, report);
    // Closing hides the three field captions as well, although they were the ones shown at first;
    // this is why the next opening starts with no labels at all.
    QCOMPARE(hiddenLabels(&dialog), kAllResultLabels);

    // Second opening after "Отмена": everything hidden until "Показать", the day and the
    // last results kept; closed by its title bar this time.
    QStringList shownAtSecond, shownAfterSecondReport, textsAtSecond;
    QString dayAtSecond;
    open([&](QWidget *shown) {
        shownAtSecond = shownLabels(shown);
        textsAtSecond = valueTexts(shown);
        dayAtSecond = field(shown, "ComboBox1")->currentText();
        // Index 12 is "--". The day field still says 15, yet both tickets are expected below,
        // since without a month the day is not applied.
        field(shown, "ComboBox2")->setCurrentIndex(12);
        QTest::mouseClick(button(shown, "Button1"), Qt::LeftButton);
        shownAfterSecondReport = shownLabels(shown);
        // Queued, so the close runs from the event loop after this handler has returned, not in
        // the middle of it.
        QMetaObject::invokeMethod(shown, "close", Qt::QueuedConnection);
    });
    QCOMPARE(shownAtSecond, QStringList());
    QCOMPARE(textsAtSecond, report);
    QCOMPARE(dayAtSecond, QStringLiteral("15"));
    QCOMPARE(shownAfterSecondReport, kAllResultLabels);
    QCOMPARE(valueTexts(&dialog).first(), QStringLiteral("2 шт."));
    QCOMPARE(hiddenLabels(&dialog), kAllResultLabels);

    // The closing by the title bar hid the captions too.
    QStringList shownAtThird;
    open([&](QWidget *shown) {
        shownAtThird = shownLabels(shown);
        ModalAnswerer::clickLater(button(shown, "Button2"));
    });
    QCOMPARE(shownAtThird, QStringList());
}

void ReportDialogTest::typedYearOutsideTheList()
{
    TicketContents reg;
    addTicket(reg, QStringLiteral("15.06.2021"), QStringLiteral("40"), QStringLiteral("100"));
    reports::TForm4 dialog(reg);
    dialog.presetPeriod(6, 2021);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // The preset left the field empty because 2021 is not listed. The report must go by the typed
    // text and not by the list index, which names no entry here.
    typeInto(field(&dialog, "ComboBox3"), QStringLiteral("2021"));
    QTest::mouseClick(button(&dialog, "Button1"), Qt::LeftButton);
    QCOMPARE(valueTexts(&dialog),
             (QStringList {QStringLiteral("1 шт."), money("40"), money("100"), money("60"),
                           money("60")}));
    QTest::mouseClick(button(&dialog, "Button2"), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
}

// Shows that an unreadable cell stops only the reports whose period takes it in, and that a failed
// report leaves the earlier figures untouched.
void ReportDialogTest::badNumberShowsErrorBox()
{
    TicketContents reg;
    addTicket(reg, QStringLiteral("15.03.2009"), QStringLiteral("100"), QStringLiteral("250"));
    addTicket(reg, QStringLiteral("01.04.2009"), QStringLiteral("12 грн"), QStringLiteral("5"));
    reports::TForm4 dialog(reg);
    dialog.presetPeriod(4, 2009);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    ModalAnswerer answerer;
    const QString errorText = QStringLiteral("'12 грн' is not a valid integer value.");

    // At the first use there are no earlier results: the labels show, empty.
    answerer.pressInMessageBox(QStringLiteral("OK"));
    QTest::mouseClick(button(&dialog, "Button1"), Qt::LeftButton);
    QCOMPARE(answerer.messageTexts(), QStringList {errorText});
    QCOMPARE(shownLabels(&dialog), kAllResultLabels);
    QCOMPARE(valueTexts(&dialog), QStringList(5, QString()));

    // March has no bad cell.
    field(&dialog, "ComboBox2")->setCurrentIndex(2);
    QTest::mouseClick(button(&dialog, "Button1"), Qt::LeftButton);
    const QStringList march = valueTexts(&dialog);
    QCOMPARE(march.first(), QStringLiteral("1 шт."));

    // Back to April: the error box again, and March's figures stay on display.
    answerer.clear();
    field(&dialog, "ComboBox2")->setCurrentIndex(3);
    answerer.pressInMessageBox(QStringLiteral("OK"));
    QTest::mouseClick(button(&dialog, "Button1"), Qt::LeftButton);
    QCOMPARE(answerer.messageBoxes().size(), 1);
    const testsupport::SeenBox box = answerer.messageBoxes().first();
    QCOMPARE(box.title, QStringLiteral("Tolvik"));
    QCOMPARE(box.text, errorText);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QStringList {QStringLiteral("OK")});
    // March's five texts must all survive: a report that wrote some labels before failing would
    // leave a mixture here.
    QCOMPARE(valueTexts(&dialog), march);
    QCOMPARE(shownLabels(&dialog), kAllResultLabels);
    QVERIFY(dialog.isVisible());
    QCOMPARE(answerer.unexpected(), QStringList());
    QVERIFY(answerer.allAnswered());

    dialog.close();
    QCOMPARE(hiddenLabels(&dialog), kAllResultLabels);
}

// The figures as the dialog shows them, in the locale the test runs in; each row's tickets are
// all handed back on one day. A fixture row is "count x cost|charged".
void ReportDialogTest::figuresInTheUsersLocale_data()
{
    QTest::addColumn<QStringList>("tickets");
    QTest::addColumn<QStringList>("figures"); // cost, charged, average, total; '.' as point

    const auto repeated = [](int count, const char *ticket) {
        return QStringList(count, QLatin1String(ticket));
    };
    QTest::newRow("nothing charged") << repeated(2, "0|0") << QStringList {"0", "0", "0", "0"};
    // The two tickets with empty cells add nothing to the sums but still divide them: 100 / 3, not
    // 100 / 1.
    QTest::newRow("100 over 3") << QStringList {"|100", "|", "|"}
                                << QStringList {"0", "100", "33.3333333333333", "100"};
    QTest::newRow("1505") << QStringList {"|1505"} << QStringList {"0", "1505", "1505", "1505"};
    QTest::newRow("122060") << QStringList {"|122060"}
                            << QStringList {"0", "122060", "122060", "122060"};
    QTest::newRow("a loss of 50") << QStringList {"50|"} << QStringList {"50", "0", "-50", "-50"};
    // Ten tickets, 3 / 10: the result must read 0.3, with no trailing digits from its binary form.
    QTest::newRow("three tenths") << (QStringList {"|3"} + repeated(9, "|"))
                                  << QStringList {"0", "3", "0.3", "3"};
    // 1 / 65534 has to be written out with its leading zeros, not with an exponent; the zeros do
    // not count towards the 15 significant digits.
    QTest::newRow("the smallest average") << (QStringList {"|1"} + repeated(kMaxTickets - 1, "|"))
                                          << QStringList {"0", "1", "0.0000152592547379986", "1"};
    // The extremes of a 32-bit cell in every row: 65534 × 4294967295 = 281466386710530. That total
    // has exactly 15 digits, so the number format still shows it whole.
    QTest::newRow("the largest sums")
        << repeated(kMaxTickets, "-2147483648|2147483647")
        << QStringList {"-140733193388032", "140733193322498", "4294967295", "281466386710530"};
}

void ReportDialogTest::figuresInTheUsersLocale()
{
    QFETCH(QStringList, tickets);
    QFETCH(QStringList, figures);

    TicketContents reg;
    // The part before the bar is the cost, the part after it the charge; "|100" therefore gives an
    // empty cost cell and not a zero.
    for (const QString &ticket : std::as_const(tickets))
        addTicket(reg, QStringLiteral("12.08.2011"), ticket.section(u'|', 0, 0),
                  ticket.section(u'|', 1, 1));
    reports::TForm4 dialog(reg);
    dialog.presetPeriod(8, 2011);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(button(&dialog, "Button1"), Qt::LeftButton);

    QStringList expected {QString::number(tickets.size()) + QStringLiteral(" шт.")};
    for (const QString &figure : std::as_const(figures))
        expected << testsupport::inLocale(figure) + QStringLiteral(" грн. (руб.)");
    QCOMPARE(valueTexts(&dialog), expected);
    QTest::mouseClick(button(&dialog, "Button2"), Qt::LeftButton);
}

TOLVIK_TEST_CLASS(ReportDialogTest)
#include "test_ReportDialog.moc"
