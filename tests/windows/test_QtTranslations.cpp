// Qt's own translations, as the program loads them at start-up: under the Russian locale the
// system print dialog and the text fields' context menu speak Russian, while every text of the
// program's own, the English ones of its message boxes included, stays exactly as it is.
#include "ProgramUnderTest.h"
#include "TestMain.h"
#include "platform/IntegerText.h"
#include "platform/widgets/Application.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>

using windowtests::ProgramUnderTest;

namespace {

// Every text a person reads in window: its caption, its controls' texts and its menus.
QStringList textsOf(QWidget &window)
{
    // Each entry carries the control's object name before its text, so a mismatch between two runs
    // shows which control changed.
    QStringList texts = {QStringLiteral("caption: ") + window.windowTitle()};
    auto add = [&](const QObject *control, const QString &text) {
        texts.append(control->objectName() + QStringLiteral(": ") + text);
    };
    for (const QLabel *label : window.findChildren<QLabel *>())
        add(label, label->text());
    for (const QAbstractButton *button : window.findChildren<QAbstractButton *>())
        add(button, button->text());
    for (const QGroupBox *box : window.findChildren<QGroupBox *>())
        add(box, box->title());
    for (const QComboBox *list : window.findChildren<QComboBox *>()) {
        for (int i = 0; i < list->count(); ++i)
            add(list, list->itemText(i));
    }
    // The tooltip is taken along with the text, since either could be changed by a translation.
    for (const QAction *action : window.findChildren<QAction *>())
        add(action, action->text() + u' ' + action->toolTip());
    return texts;
}

// Every window of the program and the confirmation box, opened as a person opens them; what
// went wrong on the way is marked with "!".
QStringList programTexts()
{
    // A fresh program for each call gives both runs the same starting register, so their lists can
    // be compared line by line. It is destroyed on return, which leaves no window behind for the
    // check in cleanup.
    ProgramUnderTest program;
    if (!program.start())
        return {QStringLiteral("! the program did not start")};
    QStringList texts;
    for (const QString &name : windowtests::windowNames()) {
        const bool opened = program.whileOpen(name, [&](QWidget &window) {
            const QStringList seen = textsOf(window);
            for (const QString &text : seen)
                texts.append(name + QStringLiteral(" / ") + text);
        });
        // A failure becomes a line of the list, as this function returns texts and cannot use the
        // QtTest macros that leave a void function. initTestCase looks for these lines.
        if (!opened)
            texts.append(QStringLiteral("! ") + name + QStringLiteral(" did not open"));
    }
    // The deletion's question, answered No.
    program.answerer().pressInMessageBox(QStringLiteral("Cancel"));
    QApplication::setActiveWindow(&program.mainWindow());
    if (!QTest::qWaitForWindowActive(&program.mainWindow()))
        texts.append(QStringLiteral("! the main window is not active"));
    // The key asks for the deletion, and the answer set above presses Cancel, so the ticket is not
    // confirmed for deletion. The wait ends once the answerer has settled.
    QTest::keyClick(&program.mainWindow(), Qt::Key_Delete);
    if (!QTest::qWaitFor([&] { return program.answerer().settled(); }))
        texts.append(QStringLiteral("! the question was not answered"));
    // A box is put down as title, buttons, default button and escape button. "box:
    // Confirm|Cancel|&Yes|&Yes|Cancel" thus has the buttons Cancel and &Yes, with &Yes as the
    // default and Cancel for Esc.
    for (const testsupport::SeenBox &box : program.answerer().messageBoxes())
        texts.append(QStringLiteral("box: ") + box.title + u'|' + box.buttons.join(u'|') + u'|'
                     + box.defaultButton + u'|' + box.escapeButton);
    // If no exception came, no line would be added, and programTextsStayAsTheyAre would miss the
    // text it expects.
    try {
        platform::StrToInt(QStringLiteral("abc"));
    } catch (const platform::ConversionError &error) {
        texts.append(QStringLiteral("conversion error: ") + error.message());
    }
    return texts;
}

// Qt may put the shortcut after a tab in the action's text, and only the part before the tab is
// kept. Separators have no text to compare and are left out. Disabled actions are listed too.
QStringList actionTexts(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions()) {
        if (!action->isSeparator())
            texts.append(action->text().section(u'\t', 0, 0));
    }
    return texts;
}

} // namespace

// The order of calls carries the test: initTestCase reads the program's texts first and only then
// installs the translations, which stay in place for the test functions after it. QtTest runs
// initTestCase once before them and cleanup after each.
class QtTranslationsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void programTextsStayAsTheyAre();
    void textFieldMenuInTheUsersLanguage();
    void printDialogInTheUsersLanguage();
    void cleanup();

private:
    // What programTexts returned before the translations were installed; the reference for the
    // later comparison.
    QStringList m_untranslated;
};

void QtTranslationsTest::initTestCase()
{
    // A skip in initTestCase skips the test functions as well, so under another locale none of
    // them runs.
    if (QLocale().language() != QLocale::Russian)
        QSKIP("runs under the shops' locale, ru_RU.UTF-8");
    // This has to come before installQtTranslations. Afterwards both lists would be read with the
    // translations loaded, and a changed text would go unnoticed.
    m_untranslated = programTexts();
    QCOMPARE(m_untranslated.filter(QRegularExpression(QStringLiteral("^!"))), QStringList());
    QVERIFY2(platform::installQtTranslations(*qApp),
             "Qt's Russian translations are missing: scripts/deps installs qt6-translations-l10n");
}

void QtTranslationsTest::cleanup()
{
    QCOMPARE(testsupport::visibleTopLevelWindows(), QStringList());
}

// The comparison covers order as well as content. The fixed texts are checked too, because two
// equal lists could both lack them. When one is missing, the message shows the lines that contain
// its first word, such as "box:" for the confirmation.
void QtTranslationsTest::programTextsStayAsTheyAre()
{
    const QStringList translated = programTexts();
    QCOMPARE(translated, m_untranslated);
    // The English texts of the message boxes and of the About box, as the users know them.
    for (const char *text : {"box: Confirm|Cancel|&Yes|&Yes|Cancel", "AboutBox / caption: About",
                             "conversion error: 'abc' is not a valid integer value"})
        QVERIFY2(
            translated.contains(QLatin1String(text)),
            qPrintable(translated.filter(QString::fromUtf8(text).section(u' ', 0, 0)).join(u'\n')));
}

void QtTranslationsTest::textFieldMenuInTheUsersLanguage()
{
    QLineEdit field;
    field.setText(QStringLiteral("Иванов"));
    field.selectAll();
    // The caller owns the menu that createStandardContextMenu returns, so it is held in a
    // unique_ptr.
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    // The ampersands mark the access keys and are compared as well, as is the order of the
    // entries.
    QCOMPARE(actionTexts(*menu),
             (QStringList {"&Отменить действие", "&Повторить действие", "&Вырезать", "&Копировать",
                           "В&ставить", "Удалить", "Выделить всё"}));
}

void QtTranslationsTest::printDialogInTheUsersLanguage()
{
#ifdef _WIN32
    // QSKIP returns from the function, so the checks below do not run on Windows.
    QSKIP("the print dialog on Windows is the system's own, in the language of Windows");
#endif
    QPrinter printer;
    // The dialog is only constructed, never shown; its title and child controls can already be
    // read.
    QPrintDialog dialog(&printer);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Печать"));
    QStringList texts;
    for (const QAbstractButton *button : dialog.findChildren<QAbstractButton *>())
        texts.append(button->text());
    for (const QGroupBox *box : dialog.findChildren<QGroupBox *>())
        texts.append(box->title());
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        texts.append(label->text());
    // These texts are spread over buttons, group boxes and labels, so they are looked up in one
    // common list. Only their presence counts: other texts in the dialog do not matter, and a
    // failure prints the whole list.
    for (const char *russian :
         {"Принтер", "&Название:", "С&войства", "&Параметры >>", "&Печать", "Отмена"})
        QVERIFY2(texts.contains(QString::fromUtf8(russian)), qPrintable(texts.join(u'|')));
}

TOLVIK_TEST_CLASS(QtTranslationsTest)
#include "test_QtTranslations.moc"
