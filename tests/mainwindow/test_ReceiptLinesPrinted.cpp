// The receipt header lines set in the settings dialog reach the next printed receipt.
#include "../receipts/AnsweringPrintDialog.h"
#include "MainWindowHarness.h"
#include "TestMain.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tickets;
using testsupport::AnsweringPrintDialog;
using testsupport::ModalAnswerer;

// Uses the menu actions and the settings dialog as a user would, and reads the result from the
// recorded surface instead of paper.
class ReceiptLinesPrintedTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void newLinesArePrintedWholeAndEmptyOnesLeftOut();
};

void ReceiptLinesPrintedTest::cleanup()
{
    // The harness is local to the test function and already destroyed here, so a window still
    // visible was left behind. The check is repeated for a while to let windows finish closing.
    QTRY_VERIFY2(testsupport::visibleTopLevelWindows().isEmpty(),
                 qPrintable(testsupport::visibleTopLevelWindows().join(u',')));
}

void ReceiptLinesPrintedTest::newLinesArePrintedWholeAndEmptyOnesLeftOut()
{
    testsupport::MainWindowHarness app;
    RowCells ticket;
    ticket[colTicketNo] = QStringLiteral("5");
    ticket[colClientName] = QStringLiteral("Иванов");
    ProgramVariables stored;
    stored.NextTicketNo = 6;
    // All three old lines begin with "Стар", which lets one search at the end find a remnant of
    // any of them.
    stored.ReceiptFirm = QStringLiteral("Старая фирма");
    stored.ReceiptMaster = QStringLiteral("Старый мастер");
    stored.ReceiptContacts = QStringLiteral("Старый телефон");
    QVERIFY(app.start({ticket}, stored));
    AnsweringPrintDialog printer;
    app.form->setPrintDialog(printer);
    mainwindow::TForm1 &form = *app.form;
    ModalAnswerer &answerer = app.answerer;

    const QString firm
        = QStringLiteral("Сервисный центр «Мобил», г. Тула, ул. Советская, д. 10, оф. 5");
    // The register file keeps 50 characters of a line. This one has 61, so a receipt made from the
    // stored text would lack the last 11.
    QVERIFY(firm.size() > 50);
    const QString master = QStringLiteral("Петров П.П.");
    // Queued before N8 is triggered, because the settings dialog waits for its answer while it is
    // open.
    answerer.handleWith([&](QWidget *settings) {
        settings->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(firm);
        settings->findChild<QLineEdit *>(QStringLiteral("Edit2"))->setText(master);
        settings->findChild<QLineEdit *>(QStringLiteral("Edit3"))->clear();
        ModalAnswerer::clickLater(settings->findChild<QPushButton *>(QStringLiteral("BitBtn1")));
    });
    form.findChild<QAction *>(QStringLiteral("N8"))->trigger();
    QVERIFY(answerer.allAnswered());

    // Queued after the settings dialog is done, so this answer can meet only the print
    // confirmation.
    answerer.pressInMessageBox(QStringLiteral("Yes"));
    form.findChild<QAction *>(QStringLiteral("N6"))->trigger();
    TOLVIK_VERIFY_ALL_ANSWERED(answerer);

    QCOMPARE(printer.surfaces.size(), std::size_t(1));
    const QStringList texts = printer.surfaces.front()->texts();
    const QString indent(53, u' ');
    // Looks for a list entry equal to the whole line, so a shortened or wrapped firm name gives
    // -1. Position 0 is refused as well, since the receipt's title comes first.
    const qsizetype firmLine = texts.indexOf(indent + firm);
    QVERIFY2(firmLine > 0, qPrintable(texts.join(u'|')));
    // value() gives an empty string past the end of the list, so a missing line fails the
    // comparison instead of stopping the program.
    QCOMPARE(texts.value(firmLine + 1), indent + master);
    // The emptied contacts line gives no line at all: the client's name follows.
    QVERIFY(texts.value(firmLine + 2).trimmed().startsWith(QStringLiteral("Ф.И.О.:")));
    for (const QString &text : texts)
        QVERIFY(!text.contains(QStringLiteral("Стар")));
    QCOMPARE(form.table().cell(colReceiptMark, 1), QStringLiteral("+"));
}

TOLVIK_TEST_CLASS(ReceiptLinesPrintedTest)
#include "test_ReceiptLinesPrinted.moc"
