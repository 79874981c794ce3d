// The receipt settings dialog: the three header lines in memory.
#include "SaveRecorder.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "dialogs/Unit7.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tickets;
using testsupport::ModalAnswerer;
using testsupport::SaveRecorder;
using testsupport::typeText;

namespace {

// Drives the receipt settings dialog as a user would and compares the texts it shows on opening,
// the header lines in the register and the lines each save carried. editLines gives the
// ModalAnswerer a handler before it opens the dialog; the handler reads, retypes and leaves, so
// its result is ready when editReceiptLines returns. Each test row starts from the fixtures init
// builds and ends with cleanup taking them down. The edit names stand in the order firm, master,
// contacts, which lets every list be compared by position.
const QStringList kEditNames = {"Edit1", "Edit2", "Edit3"};

QStringList shownLines(QWidget *dialog)
{
    QStringList lines;
    for (const QString &name : kEditNames)
        lines << dialog->findChild<QLineEdit *>(name)->text();
    return lines;
}

// Works through key events, as a user would. lines needs an entry for each name in kEditNames,
// since it is indexed by that list.
void retype(QWidget *dialog, const QStringList &lines)
{
    for (int i = 0; i < kEditNames.size(); ++i) {
        auto *edit = dialog->findChild<QLineEdit *>(kEditNames[i]);
        // Selecting and deleting first means that an empty entry really empties the field; typing
        // nothing would leave the old text there.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        typeText(edit, lines[i]);
    }
}

} // namespace

class ReceiptSettingsDialogTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<testsupport::WorkingFolder> m_folder;
    std::unique_ptr<TicketBook> m_book;
    // Address of what m_book->contents() refers to, so init takes it again for each new book.
    TicketContents *m_register = nullptr;
    std::unique_ptr<SaveRecorder> m_recorder;
    std::unique_ptr<dialogs::TForm7> m_dialog;
    std::unique_ptr<ModalAnswerer> m_answerer;

    // Same order as kEditNames, so the result compares directly with shownLines and with a typed
    // list.
    QStringList lines() const
    {
        const ProgramVariables &vars = m_register->vars;
        return {vars.ReceiptFirm, vars.ReceiptMaster, vars.ReceiptContacts};
    }

    // The header lines as each save found them.
    QList<QStringList> savedLines() const
    {
        QList<QStringList> lines;
        for (const SaveRecorder::Saved &saved : m_recorder->saves)
            lines << saved.receiptLines();
        return lines;
    }

    // Opens the dialog, types lines and leaves by the button named; returns what it showed.
    QStringList editLines(const QStringList &typed, const QString &leaveBy)
    {
        QStringList shown;
        m_answerer->handleWith([&](QWidget *dialog) {
            shown = shownLines(dialog);
            // An empty list leaves the edits alone, while a list of three empty texts is not empty
            // and clears all three.
            if (!typed.isEmpty())
                retype(dialog, typed);
            // The close is queued so that the handler returns before the dialog starts to go away.
            if (leaveBy == "close")
                QMetaObject::invokeMethod(dialog, "close", Qt::QueuedConnection);
            else
                ModalAnswerer::clickLater(dialog->findChild<QPushButton *>(leaveBy));
        });
        m_dialog->editReceiptLines();
        return shown;
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<testsupport::WorkingFolder>();
        m_book = std::make_unique<TicketBook>();
        m_register = &m_book->contents();
        // All three lines start with different, non-empty texts, so a line that is lost or swapped
        // shows up in the comparisons.
        m_register->vars.ReceiptFirm = "ООО Ремонт, ул. Ленина 1";
        m_register->vars.ReceiptMaster = "Петров П.П.";
        m_register->vars.ReceiptContacts = "+7 900 000-00-00";
        m_recorder = std::make_unique<SaveRecorder>(*m_book);
        m_dialog = std::make_unique<dialogs::TForm7>(*m_book);
        m_answerer = std::make_unique<ModalAnswerer>();
    }

    void cleanup()
    {
        // The dialog and the recorder were built on the book, so they go before it.
        m_answerer.reset();
        m_dialog.reset();
        m_recorder.reset();
        m_book.reset();
        m_folder.reset();
        // Checked after everything is destroyed: a window still visible here would otherwise
        // disturb the next test.
        QCOMPARE(testsupport::visibleTopLevelWindows(), QStringList());
    }

    void okStoresTheLinesAndSaves_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::newRow("new lines")
            << QStringList {"Мастерская \"Телефон\"", "Сидоров С.С.", "тел. 22-33-44"};
        QTest::newRow("empty lines") << QStringList {"", "", ""};
        // The expected lines are the typed ones, so the 60 and 51 characters must reach memory and
        // the save whole.
        QTest::newRow("longer than the file keeps")
            << QStringList {QString(60, u'Ф'), "Сидоров", QString(51, u'x')};
        QTest::newRow("spaces kept") << QStringList {"  Фирма ", " ", "контакты  "};
    }

    void okStoresTheLinesAndSaves()
    {
        QFETCH(QStringList, typed);
        const QStringList before = lines();
        const QStringList shown = editLines(typed, "BitBtn1");
        QCOMPARE(shown, before);
        QCOMPARE(lines(), typed);
        // A list of one entry: OK must save exactly once, and the new lines must already be in
        // place when it does.
        QCOMPARE(savedLines(), QList<QStringList> {typed});

        // Opens again without typing and leaves by the other button, so what is shown comes from
        // the stored lines.
        const QStringList reopened = editLines({}, "BitBtn2");
        TOLVIK_VERIFY_ALL_ANSWERED(*m_answerer);
        QCOMPARE(reopened, typed);
    }

    void okWithNothingChangedStillSaves()
    {
        const QStringList before = lines();
        editLines({}, "BitBtn1");
        TOLVIK_VERIFY_ALL_ANSWERED(*m_answerer);
        QCOMPARE(lines(), before);
        // OK saves once even when no field was touched.
        QCOMPARE(savedLines(), QList<QStringList> {before});
    }

    void leavingWithoutOkKeepsTheLines_data()
    {
        QTest::addColumn<QString>("leaveBy");
        QTest::newRow("Cancel") << "BitBtn2";
        QTest::newRow("title bar") << "close";
    }

    void leavingWithoutOkKeepsTheLines()
    {
        QFETCH(QString, leaveBy);
        const QStringList before = lines();
        // The third text is empty, so an emptied field must be dropped on leaving just like a
        // changed one.
        editLines({"другая фирма", "другой мастер", ""}, leaveBy);
        QCOMPARE(lines(), before);
        QVERIFY(m_recorder->saves.isEmpty());

        // The typed texts do not come back either: the opening shows the stored lines.
        const QStringList reopened = editLines({}, "BitBtn2");
        TOLVIK_VERIFY_ALL_ANSWERED(*m_answerer);
        QCOMPARE(reopened, before);
    }

    void enterAndEscLeaveTheDialogOpen()
    {
        bool stayedOpen = false;
        m_answerer->handleWith([&stayedOpen](QWidget *dialog) {
            auto *edit = dialog->findChild<QLineEdit *>("Edit2");
            typeText(edit, "новый");
            QTest::keyClick(edit, Qt::Key_Return);
            QTest::keyClick(edit, Qt::Key_Escape);
            // Has to be read inside the handler, after both keys; once editReceiptLines returns
            // the dialog has been left either way.
            stayedOpen = dialog->isVisible();
            ModalAnswerer::clickLater(dialog->findChild<QPushButton *>("BitBtn2"));
        });
        const QStringList before = lines();
        m_dialog->editReceiptLines();
        TOLVIK_VERIFY_ALL_ANSWERED(*m_answerer);
        QVERIFY(stayedOpen);
        QCOMPARE(lines(), before);
        QVERIFY(m_recorder->saves.isEmpty());
    }
};

TOLVIK_TEST_CLASS(ReceiptSettingsDialogTest)
#include "test_ReceiptSettingsDialog.moc"
