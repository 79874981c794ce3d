// The whole way of a receipt from the print prompt through a real CUPS queue to a PDF file,
// whose text is read back with pdftotext.
#include "CupsSandbox.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "receipts/PrintJobSubmission.h"
#include "receipts/Receipt.h"
#include "receipts/SystemPrintDialog.h"
#include "receipts/Unit5.h"

#include <QComboBox>
#include <QDir>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>

using namespace tickets;

namespace {

// lpstat names a job by its queue and a number, so tests count jobs by searching for the queue's
// name followed by "-". That works only while neither of the two names ends with the other.
const QString kQueue = QStringLiteral("TolvikCapture");
const QString kOtherQueue = QStringLiteral("TolvikCounter");
// The longest wait for a job's file; the waits multiply it by 1000, giving 90000 ms, and end as
// soon as the file is there.
constexpr int kJobSeconds = 90;

// Gives the program's standard output, or on failure a text that says so with what it wrote to
// standard error. Callers don't check for failure: the text then fails their comparison and shows
// the cause in the test's log.
QString commandOutput(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished also returns false when the program could not be started, so a tool that
    // isn't installed ends up here and not in an empty result.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("%1 failed: %2").arg(program, process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

struct Word
{
    QRectF box; // in points, y downwards from the top of the page
    QString text;
};

// The words of the first page with their boxes, as pdftotext -bbox gives them.
QList<Word> wordsOf(const QString &pdf)
{
    const QString html = commandOutput(QStringLiteral("pdftotext"),
                                       {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // The attributes must come in exactly this order. Output without such elements, the failure
    // text of commandOutput included, gives an empty list, which the isNull checks on the boxes
    // then catch.
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<Word> words;
    for (auto match = word.globalMatch(html); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
        words.append({QRectF(topLeft, bottomRight), m.captured(5)});
    }
    return words;
}

// The first word that equals the text exactly, or a null rectangle when there is none, which
// callers must rule out before they measure. Exact matching is what lets "№" find the battery
// line: in the title the sign is joined to the number as "№12".
QRectF boxOf(const QList<Word> &words, const QString &text)
{
    for (const Word &w : words) {
        if (w.text == text)
            return w.box;
    }
    return {};
}

// With -layout, pdftotext imitates indents by runs of spaces. simplified() trims these and folds
// inner runs to one space, so "   IMEI:  35" becomes "IMEI: 35"; it also turns a lone form feed at
// a page's end into an empty line, which is dropped.
QStringList nonEmptyLines(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(u'\n')) {
        const QString simplified = line.simplified();
        if (!simplified.isEmpty())
            lines << simplified;
    }
    return lines;
}

} // namespace

// One scheduler serves all the tests, while init() gives each test a new ticket book, print dialog
// and prompt, and cleanup() takes away the queues and job files. A test adds the queues it needs,
// tells a ModalAnswerer how to answer the windows to come, and presses "Да". It then looks at the
// messages, the ticket's receipt mark and the prompt, and waits for the job's files, because the
// scheduler works on after the click has returned.
class CupsPrintingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void noPrinterSetUpShowsTheFailureWithoutADialog();
    void cancelledDialogPrintsNothing();
    void printsTheReceiptToPdf();
    void chosenPrinterStaysCurrent();
    void refusingQueueIsAFailure();
    void pausedQueueCountsAsPrinted();
    void dialogSettingsGoWithTheJob();
    void queuesAreListedInTheSandboxOnly();

private:
    void addDefaultQueue();
    void acceptPrintDialog(testsupport::ModalAnswerer &answerer);
    QString jobsOf(const QString &queue, const char *which) const;
    void checkSizesAndIndents(const QList<Word> &words);
    QStringList jobFiles(const QString &suffix) const;
    void pressYes();

    // The prompt is built on the book and given a plain pointer to the print dialog. Members are
    // destroyed from the last to the first, so the prompt has to stay declared after both.
    std::unique_ptr<testsupport::CupsSandbox> m_cups;
    std::unique_ptr<testsupport::WorkingFolder> m_folder;
    std::unique_ptr<TicketBook> m_book;
    std::unique_ptr<receipts::SystemPrintDialog> m_printDialog;
    std::unique_ptr<receipts::TForm5> m_prompt;
};

// A skip here skips every test of the class, so a machine that cannot run the scheduler reports no
// failures. A missing pdftotext is a failure instead, since the sandbox itself could run.
void CupsPrintingTest::initTestCase()
{
    const QString reason = testsupport::CupsSandbox::unavailableReason();
    if (!reason.isEmpty())
        QSKIP(qPrintable(reason));
    m_cups = std::make_unique<testsupport::CupsSandbox>();
    QString error;
    QVERIFY2(m_cups->start(error), qPrintable(error));
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
             "pdftotext missing: scripts/deps installs poppler-utils");
}

void CupsPrintingTest::init()
{
    m_folder = std::make_unique<testsupport::WorkingFolder>();
    m_book = std::make_unique<TicketBook>();
    TicketTable &t = m_book->contents().table;
    t.setCell(colTicketNo, 1, QStringLiteral("11"));
    t.setCell(colClientName, 1, QStringLiteral("Сидоров"));
    // The row of the newest ticket, which is the one the prompt prints. It also becomes
    // RecordCount below, so the two must stay equal.
    const int row = 2;
    t.setCell(colTicketNo, row, QStringLiteral("12"));
    t.setCell(colClientName, row, QStringLiteral("Иванов Иван"));
    t.setCell(colClientPhone, row, QStringLiteral("89001234567"));
    t.setCell(colPhoneModel, row, QStringLiteral("Nokia 3310"));
    t.setCell(colImei, row, QStringLiteral("351234567890123"));
    t.setCell(colBatteryNo, row, QStringLiteral("BL-5C"));
    t.setCell(colFault, row, QStringLiteral("Не включается"));
    t.setCell(colIntakeDate, row, QStringLiteral("05.03.2009"));
    // The receipt spells these letters out: "Т;З;" is expected on paper as "телефон; зарядное
    // устройство;".
    t.setCell(colKit, row, QStringLiteral("Т;З;"));
    // Starting from "-" lets a test tell a successful print, which turns the mark into "+", from a
    // failed or cancelled one, which must leave it alone. Row 1 gets no mark, to show that other
    // tickets aren't touched.
    t.setCell(colReceiptMark, row, QStringLiteral("-"));
    m_book->contents().vars.RecordCount = row;
    m_book->contents().vars.ReceiptFirm = QStringLiteral("Ремонт телефонов");
    m_book->contents().vars.ReceiptContacts = QStringLiteral("тел. 555-12-34");
    m_printDialog = std::make_unique<receipts::SystemPrintDialog>();
    m_prompt = std::make_unique<receipts::TForm5>(*m_book);
    m_prompt->setPrintDialog(m_printDialog.get());
    m_prompt->show();
}

void CupsPrintingTest::cleanup()
{
    // The prompt goes first because it refers to both the dialog and the book.
    m_prompt.reset();
    m_printDialog.reset();
    m_book.reset();
    m_folder.reset();
    if (m_cups) {
        m_cups->removeAllQueues();
        // Files left here would be counted by jobFiles() in the next test, which expects an exact
        // number.
        const QDir out(m_cups->outputFolder());
        for (const QString &file : out.entryList(QDir::Files))
            QFile::remove(out.filePath(file));
    }
    // A failed comparison returns at once, so this check stands last, after everything has been
    // released.
    QCOMPARE(testsupport::visibleTopLevelWindows(), QStringList());
}

void CupsPrintingTest::cleanupTestCase()
{
    m_cups.reset();
}

// Full paths of the files in the output folder with this suffix, given without its dot. The list
// is empty until a job's file appears, so callers wait for the size before they take an element.
QStringList CupsPrintingTest::jobFiles(const QString &suffix) const
{
    QStringList files;
    const QDir out(m_cups->outputFolder());
    for (const QString &name : out.entryList({QStringLiteral("*.") + suffix}, QDir::Files))
        files << out.filePath(name);
    return files;
}

// The click is delivered directly, and the modal windows it opens run inside it. Answers must
// therefore be set up before this call; by the time it returns, the windows have been closed.
void CupsPrintingTest::pressYes()
{
    QTest::mouseClick(m_prompt->findChild<QPushButton *>(QStringLiteral("BitBtn1")),
                      Qt::LeftButton);
}

// No queue has been added at this point. Only an answer for a message box is prepared, and the
// test insists that nothing unexpected came up, so a print dialog has no place here.
void CupsPrintingTest::noPrinterSetUpShowsTheFailureWithoutADialog()
{
    testsupport::ModalAnswerer answerer;
    answerer.pressInMessageBox(QStringLiteral("OK"));
    pressYes();
    QTRY_VERIFY(answerer.settled());

    QCOMPARE(answerer.messageTexts(),
             QStringList {QString::fromUtf16(receipts::kPrintFailureMessage)});
    QCOMPARE(answerer.unexpected(), QStringList());
    QCOMPARE(m_book->contents().table.cell(colReceiptMark, 2), QStringLiteral("-"));
    QVERIFY(m_prompt->isVisible());
}

void CupsPrintingTest::cancelledDialogPrintsNothing()
{
    QString error;
    QVERIFY2(m_cups->addQueue(kQueue, error), qPrintable(error));
    testsupport::ModalAnswerer answerer;
    bool sawPrintDialog = false;
    answerer.handleWith([&](QWidget *dialog) {
        sawPrintDialog = qobject_cast<QPrintDialog *>(dialog) != nullptr;
        // Queued, the call runs from the event loop after this handler has returned, and not in
        // the middle of it.
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    });
    pressYes();
    QTRY_VERIFY(answerer.settled());

    // Without this check the test would also pass if the prompt gave up before showing any dialog.
    QVERIFY(sawPrintDialog);
    QCOMPARE(answerer.unexpected(), QStringList());
    QCOMPARE(answerer.messageTexts(), QStringList());
    QVERIFY(m_prompt->isVisible());
    QCOMPARE(m_book->contents().table.cell(colReceiptMark, 2), QStringLiteral("-"));
    // Jobs are handed over before the click returns: there is none.
    QCOMPARE(m_cups->run(QStringLiteral("lpstat"),
                         {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o")}),
             QString());
    m_prompt->close();
}

void CupsPrintingTest::printsTheReceiptToPdf()
{
    QString error;
    // The queue that isn't the default is added first, so the dialog can't offer the right one
    // merely by taking the first that was set up.
    QVERIFY2(m_cups->addQueue(kOtherQueue, error), qPrintable(error));
    QVERIFY2(m_cups->addQueue(kQueue, error), qPrintable(error));
    QVERIFY2(m_cups->makeDefault(kQueue, error), qPrintable(error));

    testsupport::ModalAnswerer answerer;
    QString offeredPrinter;
    QAbstractPrintDialog::PrintDialogOptions options;
    // The name and the options are copied while the dialog is open; the checks on them run after
    // it has closed.
    answerer.handleWith([&](QWidget *widget) {
        if (auto *dialog = qobject_cast<QPrintDialog *>(widget)) {
            offeredPrinter = dialog->printer()->printerName();
            options = dialog->options();
        }
        QMetaObject::invokeMethod(widget, "accept", Qt::QueuedConnection);
    });
    pressYes();
    QTRY_VERIFY(answerer.settled());
    QCOMPARE(answerer.unexpected(), QStringList());
    QCOMPARE(answerer.messageTexts(), QStringList());

    // Before any choice the dialog offers the system's default printer, with printer, its
    // properties and copies but no page range, selection or printing to a file.
    QCOMPARE(offeredPrinter, kQueue);
    QVERIFY(!options.testFlag(QAbstractPrintDialog::PrintToFile));
    QVERIFY(!options.testFlag(QAbstractPrintDialog::PrintSelection));
    QVERIFY(!options.testFlag(QAbstractPrintDialog::PrintPageRange));
    QVERIFY(!options.testFlag(QAbstractPrintDialog::PrintCurrentPage));
    QVERIFY(!m_prompt->isVisible());
    QCOMPARE(m_book->contents().table.cell(colReceiptMark, 2), QStringLiteral("+"));
    // Row 1 never got a mark in init(), so it must still be empty: only the newest ticket is
    // marked.
    QCOMPARE(m_book->contents().table.cell(colReceiptMark, 1), QString());

    // The prompt closes once the job is handed over, while the scheduler still has to filter it,
    // hence the wait for the file.
    QTRY_VERIFY_WITH_TIMEOUT(jobFiles(QStringLiteral("pdf")).size() == 1, kJobSeconds * 1000);
    const QString pdf = jobFiles(QStringLiteral("pdf")).at(0);
    // The title is read without a wait of its own, so the backend must have written it by the time
    // the PDF is there.
    QCOMPARE(QString::fromUtf8(testsupport::readFile(jobFiles(QStringLiteral("title")).at(0))),
             QStringLiteral("Квитанция №12"));

    const QStringList lines = nonEmptyLines(commandOutput(
        QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    // The whole list is compared, so a line too many fails as well. The client's phone number is
    // set in init() but has no line on the receipt.
    const QStringList expected = {
        QStringLiteral("Квитанция №12 от 05.03.2009г."),
        QStringLiteral("Ремонт телефонов"),
        QStringLiteral("тел. 555-12-34"),
        QStringLiteral("Ф.И.О.: Иванов Иван"),
        QStringLiteral("Модель телефона: Nokia 3310"),
        QStringLiteral("IMEI: 351234567890123"),
        QStringLiteral("№ АКБ: BL-5C"),
        QStringLiteral("Комплектность: телефон; зарядное устройство;"),
        QStringLiteral("Заявленая неисправность: Не включается"),
        QStringLiteral("Подпись мастера____________"),
        QString(130, u'-'),
    };
    QCOMPARE(lines, expected);

    // Times New Roman comes out as Liberation Serif, which has its metrics; the receipt uses
    // the bold and the italic face only.
    const QString fonts = commandOutput(QStringLiteral("pdffonts"), {pdf});
    QStringList faces;
    // pdffonts starts with two lines of table heading, which mid(2) drops. The font's name is the
    // first column, so the text up to the first space is enough.
    for (const QString &line : fonts.split(u'\n').mid(2)) {
        if (!line.isEmpty())
            faces << line.section(u' ', 0, 0);
    }
    // Sorted, because the order in which the PDF lists its fonts doesn't matter here.
    faces.sort();
    QCOMPARE(faces, (QStringList {"LiberationSerif-Bold", "LiberationSerif-Italic"}));

    // A failed check inside the helper returns only from the helper, so it is called last, with
    // nothing after it that relies on its result.
    checkSizesAndIndents(wordsOf(pdf));
}

// Sizes and positions in points on the page. The Generic PDF driver's printable area starts
// 18 pt from the left and 36 pt from the top of the page; the receipt adds no margin of its own.
// A space in Liberation Serif is a quarter of the font's size wide, and a character cell is
// about 1.107 times the size high.
void CupsPrintingTest::checkSizesAndIndents(const QList<Word> &words)
{
    constexpr double kLeft = 18;
    constexpr double kTop = 36;
    constexpr double kCellPerPoint = 1.107;
    constexpr double kSpacePerPoint = 0.25;
    // Far less than one space: the narrowest on the receipt, at 12 pt, is 12 * 0.25 = 3 pt wide.
    // An indent that is off by a single space is therefore still caught.
    constexpr double kTolerance = 0.6;

    const QRectF title = boxOf(words, QStringLiteral("Квитанция"));
    const QRectF date = boxOf(words, QStringLiteral("от"));
    // The dashes are printed without an indent, so their left edge is the left edge of the text
    // itself.
    const QRectF dashes = boxOf(words, QString(130, u'-'));
    QVERIFY(!title.isNull() && !date.isNull() && !dashes.isNull());
    QVERIFY2(qAbs(dashes.left() - kLeft) < kTolerance, qPrintable(QString::number(dashes.left())));
    // The opening empty line is one title cell high; the date shares the title's top edge.
    QVERIFY2(qAbs(title.top() - (kTop + title.height())) < kTolerance,
             qPrintable(QString::number(title.top())));
    QVERIFY(qAbs(date.top() - title.top()) < kTolerance);
    // The 16 pt date is about 17.7 pt high against the title's 22.1. With a shared top edge its
    // bottom lies some 4.4 pt higher, so a margin of 2 tells the sizes apart with room for
    // rounding.
    QVERIFY(date.bottom() < title.bottom() - 2);

    // The first word of each indented line, its font size and the number of spaces before it. Only
    // a first word will do, as the position of later ones depends on the width of the text before
    // them.
    const struct
    {
        const char16_t *word;
        int points;
        int indent;
    } lineStarts[] = {
        {u"Квитанция", 20, 32},      {u"Ремонт", 14, 53},   {u"Ф.И.О.:", 12, 37},
        {u"Модель", 12, 21},         {u"IMEI:", 12, 44},    {u"№", 12, 40},
        {u"Комплектность:", 12, 25}, {u"Заявленая", 12, 9}, {u"Подпись", 12, 34},
    };
    for (const auto &start : lineStarts) {
        const QString text = QString::fromUtf16(start.word);
        const QRectF box = boxOf(words, text);
        QVERIFY2(!box.isNull(), qPrintable(text));
        QVERIFY2(qAbs(box.height() - start.points * kCellPerPoint) < kTolerance,
                 qPrintable(QStringLiteral("%1 is %2 pt high").arg(text).arg(box.height())));
        const double indent = kLeft + start.indent * start.points * kSpacePerPoint;
        QVERIFY2(
            qAbs(box.left() - indent) < kTolerance,
            qPrintable(
                QStringLiteral("%1 starts at %2, not %3").arg(text).arg(box.left()).arg(indent)));
    }
    // The date and the client's name follow other text on their lines, so only their heights are
    // checked: about 17.7 pt for 16 pt type and 13.3 pt for 12 pt type.
    QVERIFY(qAbs(date.height() - 16 * kCellPerPoint) < kTolerance);
    QVERIFY(qAbs(boxOf(words, QStringLiteral("Иванов")).height() - 12 * kCellPerPoint)
            < kTolerance);
}

// The printer chosen in the dialog is offered again next time, not the system's default.
void CupsPrintingTest::chosenPrinterStaysCurrent()
{
    QString error;
    QVERIFY2(m_cups->addQueue(kQueue, error), qPrintable(error));
    QVERIFY2(m_cups->addQueue(kOtherQueue, error), qPrintable(error));
    QVERIFY2(m_cups->makeDefault(kQueue, error), qPrintable(error));

    testsupport::ModalAnswerer answerer;
    QStringList offered;
    // Builds a handler that picks the given queue. The handler runs after choose() has returned,
    // so it keeps its own copy of the queue's name; the list of offers is shared by reference and
    // collects from both rounds.
    const auto choose = [&offered](const QString &queue) {
        return [&offered, queue](QWidget *widget) {
            if (auto *dialog = qobject_cast<QPrintDialog *>(widget)) {
                // Noted before the selection is changed, so the list holds what the dialog offered
                // and not what the test chose.
                offered << dialog->printer()->printerName();
                if (auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers")))
                    printers->setCurrentIndex(printers->findText(queue));
            }
            QMetaObject::invokeMethod(widget, "accept", Qt::QueuedConnection);
        };
    };
    answerer.handleWith(choose(kOtherQueue));
    pressYes();
    QTRY_VERIFY(answerer.settled());
    QVERIFY(!m_prompt->isVisible());

    answerer.handleWith(choose(kOtherQueue));
    // The same prompt and the same print dialog object are used again. The expected offers are the
    // default in the first round and the earlier choice in the second.
    m_prompt->show();
    pressYes();
    QTRY_VERIFY(answerer.settled());
    QCOMPARE(answerer.unexpected(), QStringList());
    QCOMPARE(answerer.messageTexts(), QStringList());
    QCOMPARE(offered, (QStringList {kQueue, kOtherQueue}));

    QTRY_VERIFY_WITH_TIMEOUT(jobFiles(QStringLiteral("pdf")).size() == 2, kJobSeconds * 1000);
    const QString jobs
        = m_cups->run(QStringLiteral("lpstat"),
                      {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o")});
    // Both jobs must be on the chosen queue. Finished jobs are listed too, so it doesn't matter
    // how far the scheduler has got.
    QCOMPARE(jobs.count(kOtherQueue + u'-'), 2);
    QCOMPARE(jobs.count(kQueue + u'-'), 0);
}

// For tests that need just one printer. A failed check ends this helper only; the calling test
// runs on and is reported as failed.
void CupsPrintingTest::addDefaultQueue()
{
    QString error;
    QVERIFY2(m_cups->addQueue(kQueue, error), qPrintable(error));
    QVERIFY2(m_cups->makeDefault(kQueue, error), qPrintable(error));
}

// Prepares the answer to the next window and must be called before each press of "Да". A window
// that isn't a print dialog fails the check and is not accepted.
void CupsPrintingTest::acceptPrintDialog(testsupport::ModalAnswerer &answerer)
{
    answerer.handleWith([](QWidget *widget) {
        QVERIFY(qobject_cast<QPrintDialog *>(widget));
        QMetaObject::invokeMethod(widget, "accept", Qt::QueuedConnection);
    });
}

// The queue's jobs as lpstat lists them: "completed" or "not-completed" ones.
QString CupsPrintingTest::jobsOf(const QString &queue, const char *which) const
{
    // Naming the queue limits the list to its own jobs; "all" is passed as well, for both kinds
    // together. No jobs give an empty text.
    return m_cups->run(QStringLiteral("lpstat"),
                       {QStringLiteral("-W"), QLatin1String(which), QStringLiteral("-o"), queue});
}

// A queue that refuses jobs (cupsreject) gets no job; the user is told and the mark stays.
void CupsPrintingTest::refusingQueueIsAFailure()
{
    addDefaultQueue();
    bool ok = false;
    // The queue still exists and can be chosen, so the failure comes only when the job is handed
    // over, after the dialog, unlike the case with no printer at all.
    m_cups->run(QStringLiteral("cupsreject"), {kQueue}, &ok);
    QVERIFY(ok);

    testsupport::ModalAnswerer answerer;
    // Two windows follow each other here: the print dialog, then the message about the failure.
    // Both answers have to be ready before the click.
    acceptPrintDialog(answerer);
    answerer.pressInMessageBox(QStringLiteral("OK"));
    pressYes();
    QTRY_VERIFY(answerer.allAnswered());
    TOLVIK_VERIFY_ALL_ANSWERED(answerer);

    QCOMPARE(answerer.messageTexts(),
             QStringList {QString::fromUtf16(receipts::kPrintFailureMessage)});
    QCOMPARE(answerer.messageBoxes().first().title, QStringLiteral("Tolvik"));
    QCOMPARE(m_book->contents().table.cell(colReceiptMark, 2), QStringLiteral("-"));
    QVERIFY(m_prompt->isVisible());
    QCOMPARE(jobsOf(kQueue, "all"), QString());
    QCOMPARE(jobFiles(QStringLiteral("pdf")), QStringList());

    // Once the queue takes jobs again, "Да" prints: nothing was left half-done.
    m_cups->run(QStringLiteral("cupsaccept"), {kQueue}, &ok);
    QVERIFY(ok);
    acceptPrintDialog(answerer);
    pressYes();
    QTRY_VERIFY(answerer.allAnswered());
    TOLVIK_VERIFY_ALL_ANSWERED(answerer);
    // The answerer still holds the message from the first attempt, so a count of one means that
    // the second attempt brought no message.
    QCOMPARE(answerer.messageTexts().size(), 1);
    QCOMPARE(m_book->contents().table.cell(colReceiptMark, 2), QStringLiteral("+"));
    QTRY_VERIFY_WITH_TIMEOUT(jobFiles(QStringLiteral("pdf")).size() == 1, kJobSeconds * 1000);
}

// A paused queue (cupsdisable) still accepts the job and holds it: that is a printed receipt,
// and the job comes out once the queue goes on.
void CupsPrintingTest::pausedQueueCountsAsPrinted()
{
    addDefaultQueue();
    bool ok = false;
    m_cups->run(QStringLiteral("cupsdisable"), {kQueue}, &ok);
    QVERIFY(ok);

    testsupport::ModalAnswerer answerer;
    acceptPrintDialog(answerer);
    pressYes();
    QTRY_VERIFY(answerer.allAnswered());
    TOLVIK_VERIFY_ALL_ANSWERED(answerer);

    QCOMPARE(answerer.messageTexts(), QStringList());
    QCOMPARE(m_book->contents().table.cell(colReceiptMark, 2), QStringLiteral("+"));
    QVERIFY(!m_prompt->isVisible());
    // The job must be waiting before the queue is enabled again; otherwise the PDF below would not
    // show that a held job comes out.
    QCOMPARE(jobsOf(kQueue, "not-completed").count(kQueue + u'-'), 1);
    QCOMPARE(jobFiles(QStringLiteral("pdf")), QStringList());

    m_cups->run(QStringLiteral("cupsenable"), {kQueue}, &ok);
    QVERIFY(ok);
    QTRY_VERIFY_WITH_TIMEOUT(jobFiles(QStringLiteral("pdf")).size() == 1, kJobSeconds * 1000);
    QCOMPARE(QString::fromUtf8(testsupport::readFile(jobFiles(QStringLiteral("title")).at(0))),
             QStringLiteral("Квитанция №12"));
}

// What the print dialog sets reaches the job: the number of copies, and the options of the
// printer's properties, which Qt keeps in its print engine.
void CupsPrintingTest::dialogSettingsGoWithTheJob()
{
    addDefaultQueue();
    // This printer is never printed on. It checks by itself that jobSettingsOf() reads the options
    // back from the print engine; the copies are then tested through the real dialog.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(kQueue);
    // Names and values take turns in one flat list, so an option is always two entries.
    const QStringList options = {QStringLiteral("job-priority"), QStringLiteral("70")};
    printer.printEngine()->setProperty(receipts::kCupsOptionsProperty, options);
    QCOMPARE(receipts::jobSettingsOf(printer).options, options);

    testsupport::ModalAnswerer answerer;
    answerer.handleWith([](QWidget *widget) {
        // If the dialog had no such field, it would be accepted with its own number of copies, and
        // the page count below would show it.
        if (auto *copies = widget->findChild<QSpinBox *>(QStringLiteral("copies")))
            copies->setValue(2);
        QMetaObject::invokeMethod(widget, "accept", Qt::QueuedConnection);
    });
    pressYes();
    QTRY_VERIFY(answerer.allAnswered());
    TOLVIK_VERIFY_ALL_ANSWERED(answerer);
    QCOMPARE(m_book->contents().table.cell(colReceiptMark, 2), QStringLiteral("+"));

    QTRY_VERIFY_WITH_TIMEOUT(jobFiles(QStringLiteral("pdf")).size() == 1, kJobSeconds * 1000);
    // Two copies of the one-page receipt arrive as a single PDF of two pages. The word boundary in
    // the pattern keeps a count such as 20 from passing as 2.
    const QString info
        = commandOutput(QStringLiteral("pdfinfo"), {jobFiles(QStringLiteral("pdf")).at(0)});
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b"))), qPrintable(info));
}

// The tests' queues are seen by the tests alone: the scheduler's list of queues for old
// clients (which wine's printing and lpr read) is in the sandbox, and the system's one never
// names them.
void CupsPrintingTest::queuesAreListedInTheSandboxOnly()
{
    addDefaultQueue();
    // The scheduler writes this list in its own time, so the test polls for up to 10 seconds. The
    // system's lists are read only afterwards, when the queue is known to have been published.
    QTRY_VERIFY_WITH_TIMEOUT(
        testsupport::readFile(m_cups->printcapFile()).contains(kQueue.toUtf8()), 10000);
    for (const char *systemList : {"/run/cups/printcap", "/etc/printcap"})
        QVERIFY2(!testsupport::readFile(QString::fromLatin1(systemList)).contains(kQueue.toUtf8()),
                 systemList);
}

TOLVIK_TEST_CLASS(CupsPrintingTest)
#include "test_CupsPrinting.moc"
