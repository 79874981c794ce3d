// Texts of ten thousand characters in every field: search, printing and saving keep working.
#include "../receipts/AnsweringPrintDialog.h"
#include "MainWindowHarness.h"
#include "TestMain.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace tickets;

namespace {

constexpr int kLong = 10000;

QString longText(QChar first, int column)
{
    // Each field its own text, so that a misplaced field shows.
    return QString(first) + QString::number(column) + QString(kLong - 3, QChar(u'ж')) + u'!';
}

} // namespace

class LongTextsTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void searchPrintAndSaveHandleLongTexts();
};

void LongTextsTest::cleanup()
{
    QTRY_VERIFY2(testsupport::visibleTopLevelWindows().isEmpty(),
                 qPrintable(testsupport::visibleTopLevelWindows().join(u',')));
}

void LongTextsTest::searchPrintAndSaveHandleLongTexts()
{
    testsupport::MainWindowHarness harness;
    RowCells first;
    first[colTicketNo] = QStringLiteral("1");
    first[colClientName] = QStringLiteral("Иванов");
    QVERIFY(harness.start({first}));
    mainwindow::TForm1 &form = *harness.form;
    testsupport::AnsweringPrintDialog printer;
    harness.form->setPrintDialog(printer);

    // A ticket whose every field is long, as if typed and not yet read back from the file.
    RowCells cells;
    for (int c = 0; c < kColumnCount; ++c)
        cells[c] = longText(u'Д', c);
    form.table().setRowCells(2, cells);
    form.vars().RecordCount = 2;
    form.vars().ReceiptFirm = longText(u'Ф', 15);

    // The incremental search on the client name finds it by a long prefix.
    auto *list = harness.control<QComboBox>("ComboBox1");
    list->setCurrentIndex(1);
    harness.control<QLineEdit>("Edit1")->setText(cells[colClientName].left(kLong - 1));
    QVERIFY2(harness.answerer.unexpected().isEmpty(),
             qPrintable(harness.answerer.unexpected().join(u'\n')));
    QCOMPARE(form.vars().SelectedRow, 2);

    // The receipt wraps the long texts over many lines and pages, and loses no character.
    harness.answerer.pressInMessageBox(QStringLiteral("Yes"));
    form.findChild<QAction *>(QStringLiteral("N6"))->trigger();
    QVERIFY(harness.answerer.allAnswered());
    QCOMPARE(printer.surfaces.size(), std::size_t(1));
    const QString drawn = printer.surfaces.front()->texts().join(QString());
    QVERIFY(drawn.contains(cells[colFault]));
    QVERIFY(drawn.contains(cells[colClientName]));
    QVERIFY(drawn.contains(form.vars().ReceiptFirm));
    QCOMPARE(form.table().cell(colReceiptMark, 2), QStringLiteral("+"));

    // The file keeps the first 50 characters of each.
    form.findChild<QAction *>(QStringLiteral("N9"))->trigger();
    TicketTable reread;
    ProgramVariables vars;
    QCOMPARE(RegisterFile().open(reread, vars), RegisterFile::OpenResult::Opened);
    QCOMPARE(vars.RecordCount, 2);
    for (int c = 0; c < kColumnCount; ++c) {
        const QString stored = c == colReceiptMark ? QStringLiteral("+") : cells[c].left(50);
        QCOMPARE(reread.cell(c, 2), stored);
    }
    QCOMPARE(vars.ReceiptFirm, form.vars().ReceiptFirm.left(50));
}

TOLVIK_TEST_CLASS(LongTextsTest)
#include "test_LongTexts.moc"
