// Submitting print jobs through CUPS and checking what the scheduler answered.
#include "receipts/PrintJobSubmission.h"

#include <QPageSize>
#include <QPrintEngine>

#ifdef TOLVIK_HAVE_CUPS
#include <cups/cups.h>
#include <dlfcn.h>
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

namespace {

// CUPS's client library, loaded when the first receipt is printed rather than with the
// program: it brings TLS, Kerberos and DNS-SD libraries with it, whose pages and start-up work
// every start would pay for. By then Qt's own CUPS printing has loaded it already.
class CupsLibrary
{
public:
    static const CupsLibrary *get()
    {
        static const CupsLibrary library;
        return library.m_handle ? &library : nullptr;
    }

    decltype(&::cupsAddOption) addOption = nullptr;
    decltype(&::cupsFreeOptions) freeOptions = nullptr;
    decltype(&::cupsCreateJob) createJob = nullptr;
    decltype(&::cupsCancelJob2) cancelJob = nullptr;
    decltype(&::cupsStartDocument) startDocument = nullptr;
    decltype(&::cupsWriteRequestData) writeRequestData = nullptr;
    decltype(&::cupsFinishDocument) finishDocument = nullptr;

private:
    CupsLibrary()
    {
        // The library's ABI is that of its soname, the one the program was built against.
        void *handle = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        const bool found = find(handle, addOption, "cupsAddOption")
            && find(handle, freeOptions, "cupsFreeOptions")
            && find(handle, createJob, "cupsCreateJob") && find(handle, cancelJob, "cupsCancelJob2")
            && find(handle, startDocument, "cupsStartDocument")
            && find(handle, writeRequestData, "cupsWriteRequestData")
            && find(handle, finishDocument, "cupsFinishDocument");
        if (found)
            m_handle = handle; // kept to the end of the program, as its functions are
        else
            ::dlclose(handle);
    }

    template<typename Function> static bool find(void *handle, Function &function, const char *name)
    {
        function = reinterpret_cast<Function>(::dlsym(handle, name));
        return function != nullptr;
    }

    void *m_handle = nullptr;
};

} // namespace

bool submitsJobsItself()
{
    // Without the library Qt has no CUPS printing either; its own engine prints.
    return CupsLibrary::get() != nullptr;
}

namespace {

// The job options, as Qt's own CUPS printing gives them.
class JobOptions
{
public:
    JobOptions(const CupsLibrary &cups, const PrintJobSettings &settings)
        : m_cups(cups)
    {
        add("media", settings.pageLayout.pageSize().key().toUtf8());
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
        for (qsizetype i = 0; i + 1 < settings.options.size(); i += 2)
            add(settings.options[i].toUtf8(), settings.options[i + 1].toUtf8());
    }
    ~JobOptions() { m_cups.freeOptions(m_count, m_options); }
    JobOptions(const JobOptions &) = delete;
    JobOptions &operator=(const JobOptions &) = delete;

    int count() const { return m_count; }
    cups_option_t *options() const { return m_options; }

private:
    void add(const QByteArray &name, const QByteArray &value)
    {
        m_count = m_cups.addOption(name.constData(), value.constData(), m_count, &m_options);
    }

    const CupsLibrary &m_cups;
    int m_count = 0;
    cups_option_t *m_options = nullptr;
};

} // namespace

int submitPdfJob(const QByteArray &pdf, const PrintJobSettings &settings)
{
    // CUPS knows the queue by its name; an instance only names a set of saved options.
    const QByteArray queue = settings.printerName.section(u'/', 0, 0).toUtf8();
    const CupsLibrary *cups = CupsLibrary::get();
    if (queue.isEmpty() || !cups)
        return 0;
    const QByteArray title = settings.title.toUtf8();
    const JobOptions options(*cups, settings);
    const int job = cups->createJob(CUPS_HTTP_DEFAULT, queue.constData(), title.constData(),
                                    options.count(), options.options());
    if (job <= 0)
        return 0;
    const auto cancel = [&] {
        cups->cancelJob(CUPS_HTTP_DEFAULT, queue.constData(), job, 0);
        return 0;
    };
    if (cups->startDocument(CUPS_HTTP_DEFAULT, queue.constData(), job, title.constData(),
                            CUPS_FORMAT_PDF, 1)
        != HTTP_STATUS_CONTINUE)
        return cancel();
    if (cups->writeRequestData(CUPS_HTTP_DEFAULT, pdf.constData(), size_t(pdf.size()))
        != HTTP_STATUS_CONTINUE) {
        cups->finishDocument(CUPS_HTTP_DEFAULT, queue.constData());
        return cancel();
    }
    if (!jobAccepted(cups->finishDocument(CUPS_HTTP_DEFAULT, queue.constData())))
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
