// Submitting print jobs through CUPS and checking what the scheduler answered.
#include "receipts/PrintJobSubmission.h"

#include <QPageSize>
#include <QPrintEngine>

#ifdef TOLVIK_HAVE_CUPS
#include <cups/cups.h>
#endif

#include <memory>

namespace receipts {

// 0x0000 and 0x0001 are accepted, 0x01FF is the last value that is, and 0x0400 is refused, as is a
// negative status.
bool jobAccepted(int ippStatus)
{
    // Every status below the redirections is one of the successful ones.
    constexpr int kFirstRedirection = 0x0200;
    return ippStatus >= 0 && ippStatus < kFirstRedirection;
}

// Reads all that submitPdfJob needs from the printer, so the submission itself works without a
// QPrinter.
PrintJobSettings jobSettingsOf(QPrinter &printer)
{
    PrintJobSettings settings;
    settings.printerName = printer.printerName();
    settings.title = printer.docName();
    settings.copies = qMax(1, printer.copyCount());
    settings.collate = printer.collateCopies();
    settings.duplex = printer.duplex();
    settings.pageLayout = printer.pageLayout();
    if (QPrintEngine *engine = printer.printEngine())
        settings.options = engine->property(kCupsOptionsProperty).toStringList();
    return settings;
}

#ifdef TOLVIK_HAVE_CUPS

// PrinterPages::beginJob asks this to choose between drawing into a PDF document and leaving the
// job to Qt's print engine.
bool submitsJobsItself()
{
    return true;
}

namespace {

// The job options, as Qt's own CUPS printing gives them.
class JobOptions
{
public:
    explicit JobOptions(const PrintJobSettings &settings)
    {
        add("media", settings.pageLayout.pageSize().key().toUtf8());
        // One copy is what a job prints anyway, and collating matters only from two copies on.
        if (settings.copies > 1) {
            add("copies", QByteArray::number(settings.copies));
            if (settings.collate)
                add("Collate", "True");
        }
        const bool landscape = settings.pageLayout.orientation() == QPageLayout::Landscape;
        switch (settings.duplex) {
        case QPrinter::DuplexNone:
            add("sides", "one-sided");
            break;
        case QPrinter::DuplexAuto:
            // The automatic choice turns the sheet on the edge that keeps the back upright: the
            // short one for landscape, the long one for portrait.
            add("sides", landscape ? "two-sided-short-edge" : "two-sided-long-edge");
            break;
        case QPrinter::DuplexLongSide:
            add("sides", "two-sided-long-edge");
            break;
        case QPrinter::DuplexShortSide:
            add("sides", "two-sided-short-edge");
            break;
        }
        if (landscape)
            add("landscape", "");
        // The list holds names and values by turns; a last name without a value is skipped, so
        // three entries give one option. Coming last, these replace options of the same name added
        // above.
        for (qsizetype i = 0; i + 1 < settings.options.size(); i += 2)
            add(settings.options[i].toUtf8(), settings.options[i + 1].toUtf8());
    }
    ~JobOptions() { cupsFreeOptions(m_count, m_options); }
    // The destructor frees the array, so a copy would free it a second time.
    JobOptions(const JobOptions &) = delete;
    JobOptions &operator=(const JobOptions &) = delete;

    int count() const { return m_count; }
    cups_option_t *options() const { return m_options; }

private:
    void add(const QByteArray &name, const QByteArray &value)
    {
        // cupsAddOption may move the array and copies both strings, so count and pointer are
        // updated together and the temporary byte arrays may go afterwards.
        m_count = cupsAddOption(name.constData(), value.constData(), m_count, &m_options);
    }

    int m_count = 0;
    cups_option_t *m_options = nullptr;
};

} // namespace

// Creates the job, opens its one document, sends the PDF and closes the document, in the order
// CUPS requires. Returns the job's number, or 0 when a step fails.
int submitPdfJob(const QByteArray &pdf, const PrintJobSettings &settings)
{
    // CUPS knows the queue by its name; an instance only names a set of saved options.
    const QByteArray queue = settings.printerName.section(u'/', 0, 0).toUtf8();
    // A printer name "office/draft" gives the queue "office"; an empty name gives no queue to
    // print to.
    if (queue.isEmpty())
        return 0;
    const QByteArray title = settings.title.toUtf8();
    const JobOptions options(settings);
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.constData(), title.constData(),
                                  options.count(), options.options());
    // No job exists yet, so there is nothing to cancel.
    if (job <= 0)
        return 0;
    // From here on the job exists in the queue, so each later failure cancels it rather than leave
    // it there without a complete document.
    const auto cancel = [&] {
        cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.constData(), job, 0);
        return 0;
    };
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.constData(), job, title.constData(),
                          CUPS_FORMAT_PDF, 1)
        != HTTP_STATUS_CONTINUE)
        return cancel();
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.constData(), size_t(pdf.size()))
        != HTTP_STATUS_CONTINUE) {
        // The document request is still open on the connection and is ended before the cancel
        // request uses the same connection.
        cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.constData());
        return cancel();
    }
    // The scheduler's verdict on the document comes only with this answer; data sent without an
    // error may still be refused.
    if (!jobAccepted(cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.constData())))
        return cancel();
    return job;
}

#else

bool submitsJobsItself()
{
    return false;
}

int submitPdfJob(const QByteArray &, const PrintJobSettings &)
{
    // The same 0 as for a failed submission, so a caller never takes it for a printed job.
    return 0;
}

#endif

} // namespace receipts
