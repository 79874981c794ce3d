// The receipt header lines from the menu to the register file and back at the next start.
#include "MainWindowHarness.h"
#include "TestMain.h"
#include "register/TicketRecord.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tickets;
using testsupport::ModalAnswerer;
using testsupport::typeText;

namespace {

// Sets the three receipt header lines through the dialog opened from the menu and follows them
// into the form's variables, into each record of base.dat and through a restart. A test puts a
// register file in place first, because the lines are loaded at start-up, then launches, edits
// with setLines() and compares lines() and recordsInFile() with what was typed. The file has no
// place of its own for the lines: they sit in the ticket records, so a register without tickets
// cannot keep them.
const QStringList kEditNames = {"Edit1", "Edit2", "Edit3"};
const QStringList kStoredLines = {"Фирма", "Мастер", "Контакты"};
constexpr int kTickets = 2;

// The filler texts differ by column and ticket, as "к3-1" and "к3-2", so a cell written to the
// wrong place shows up in a comparison.
TicketRecord fixtureRecord(int number)
{
    TicketRecord record;
    for (int c = 0; c < kColumnCount; ++c)
        record.cells[c] = QStringLiteral("к%1-%2").arg(c).arg(number);
    record.cells[colTicketNo] = QString::number(number);
    record.receiptLines.firm = kStoredLines[0];
    record.receiptLines.master = kStoredLines[1];
    record.receiptLines.contacts = kStoredLines[2];
    record.nextTicketNo = kTickets + 1;
    return record;
}

QByteArray fixtureFile()
{
    // encodeRecord() writes through a bare pointer, so the buffer gets its full size first; record
    // n starts at (n - 1) * kRecordSize.
    QByteArray file(kTickets * kRecordSize, '\0');
    for (int n = 1; n <= kTickets; ++n)
        encodeRecord(fixtureRecord(n), file.data() + (n - 1) * kRecordSize);
    return file;
}

QList<TicketRecord> recordsInFile()
{
    const QByteArray file = testsupport::readFile("base.dat");
    QList<TicketRecord> records;
    // Stops before a trailing piece shorter than a record; an empty file gives an empty list.
    for (qsizetype at = 0; at + kRecordSize <= file.size(); at += kRecordSize)
        records << decodeRecord(QByteArrayView(file).sliced(at, kRecordSize));
    return records;
}

} // namespace

class ReceiptSettingsOpeningTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<testsupport::MainWindowHarness> m_app;
    // Points into m_app, so it is valid from init() to cleanup().
    ModalAnswerer *m_answerer = nullptr;

    void start() { QVERIFY(m_app->launch()); }
    void restart() { QVERIFY(m_app->restart()); }

    QStringList lines()
    {
        const ProgramVariables &vars = m_app->form->vars();
        return {vars.ReceiptFirm, vars.ReceiptMaster, vars.ReceiptContacts};
    }

    // "Настройки" -> "Квитанция": types lines (when given) and leaves by the button named,
    // or by the title bar; returns the lines the dialog came up with.
    QStringList setLines(const QStringList &typed, const QString &leaveBy)
    {
        QStringList shown;
        // Registered before the trigger below because the modal dialog holds up trigger() until it
        // is closed; the handler captures locals by reference and must have run by then.
        m_answerer->handleWith([&](QWidget *dialog) {
            for (int i = 0; i < kEditNames.size(); ++i) {
                auto *edit = dialog->findChild<QLineEdit *>(kEditNames[i]);
                shown << edit->text();
                // An empty list means look only; a list of three empty strings goes on and clears
                // the edits.
                if (typed.isEmpty())
                    continue;
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Delete);
                typeText(edit, typed[i]);
            }
            // The close is queued, so it runs after the handler has returned.
            if (leaveBy == "close")
                QMetaObject::invokeMethod(dialog, "close", Qt::QueuedConnection);
            else
                ModalAnswerer::clickLater(dialog->findChild<QPushButton *>(leaveBy));
        });
        m_app->form->findChild<QAction *>("N8")->trigger();
        return shown;
    }

private slots:
    void init()
    {
        m_app = std::make_unique<testsupport::MainWindowHarness>();
        m_app->clock.set(QDateTime(QDate(2021, 3, 5), QTime(10, 30)));
        m_answerer = &m_app->answerer;
    }

    void cleanup()
    {
        // The harness goes first, so that its own windows are not counted as left open.
        m_app.reset();
        QCOMPARE(testsupport::visibleTopLevelWindows(), QStringList());
    }

    void everyRecordCarriesTheNewLines_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::newRow("new lines") << QStringList {"ООО \"Сота\"", "Иванов И.И.", "22-33-44"};
        QTest::newRow("empty lines") << QStringList {"", "", ""};
    }

    void everyRecordCarriesTheNewLines()
    {
        QFETCH(QStringList, typed);
        QVERIFY(testsupport::writeFile("base.dat", fixtureFile()));
        start();
        QCOMPARE(setLines(typed, "BitBtn1"), kStoredLines);
        TOLVIK_VERIFY_ALL_ANSWERED(*m_answerer);
        QCOMPARE(lines(), typed);

        const QList<TicketRecord> records = recordsInFile();
        QCOMPARE(records.size(), kTickets);
        for (int i = 0; i < kTickets; ++i) {
            // OK rewrites the records, and the ticket cells must come through unchanged.
            QCOMPARE(records[i].cells, fixtureRecord(i + 1).cells);
            QCOMPARE((QStringList {records[i].receiptLines.firm, records[i].receiptLines.master,
                                   records[i].receiptLines.contacts}),
                     typed);
        }

        restart();
        QCOMPARE(lines(), typed);
        QCOMPARE(setLines({}, "BitBtn2"), typed);
        TOLVIK_VERIFY_ALL_ANSWERED(*m_answerer);
    }

    void leavingWithoutOkWritesNothing_data()
    {
        QTest::addColumn<QString>("leaveBy");
        QTest::newRow("Cancel") << "BitBtn2";
        QTest::newRow("title bar") << "close";
    }

    void leavingWithoutOkWritesNothing()
    {
        QFETCH(QString, leaveBy);
        QVERIFY(testsupport::writeFile("base.dat", fixtureFile()));
        start();
        setLines({"другая", "строка", "здесь"}, leaveBy);
        // A second opening shows the stored lines, so the abandoned typing does not stay in the
        // edits.
        QCOMPARE(setLines({}, "BitBtn2"), kStoredLines);
        TOLVIK_VERIFY_ALL_ANSWERED(*m_answerer);
        QCOMPARE(lines(), kStoredLines);
        QCOMPARE(testsupport::readFile("base.dat"), fixtureFile());
    }

    void withoutTicketsTheLinesLastUntilTheEnd()
    {
        m_answerer->pressInMessageBox("OK"); // no register file yet
        start();
        const QStringList typed = {"Фирма", "Мастер", "Контакты"};
        setLines(typed, "BitBtn1");
        TOLVIK_VERIFY_ALL_ANSWERED(*m_answerer);
        QCOMPARE(lines(), typed);
        QVERIFY(QFile::exists("base.dat"));
        // OK writes the register even with no tickets: zero records make zero bytes, and the lines
        // are nowhere in it.
        QCOMPARE(QFileInfo("base.dat").size(), 0);

        // This time the file exists, so no message needs an answer.
        restart();
        TOLVIK_VERIFY_ALL_ANSWERED(*m_answerer);
        QCOMPARE(lines(), (QStringList {"", "", ""}));
    }

    void longLineIsCutOnlyByTheFile()
    {
        QVERIFY(testsupport::writeFile("base.dat", fixtureFile()));
        start();
        QString firm;
        // The alphabet repeats after 32 letters, so the 50 letters kept end with the second "С"
        // (position 49, 49 % 32 = 17).
        for (int i = 0; i < 60; ++i)
            firm += QChar(u'А' + i % 32);
        const QStringList typed = {firm, "Мастер", "Контакты"};
        setLines(typed, "BitBtn1");
        TOLVIK_VERIFY_ALL_ANSWERED(*m_answerer);
        QCOMPARE(m_app->form->vars().ReceiptFirm, firm);

        restart();
        QCOMPARE(m_app->form->vars().ReceiptFirm, firm.left(50));
        // The long line has not spilled into the master line.
        QCOMPARE(m_app->form->vars().ReceiptMaster, QStringLiteral("Мастер"));
    }
};

TOLVIK_TEST_CLASS(ReceiptSettingsOpeningTest)
#include "test_ReceiptSettingsOpening.moc"
