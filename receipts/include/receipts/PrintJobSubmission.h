// Handing a finished receipt document to the printing service, and finding out whether the
// service took it: a queue that refuses jobs must not count as printed.
#pragma once

#include <QByteArray>
#include <QPageLayout>
#include <QPrintEngine>
#include <QPrinter>
#include <QString>
#include <QStringList>

namespace receipts {

// Where Qt's CUPS print engine keeps the job options chosen in the print dialog's printer
// properties (pairs of option name and value). Qt names the key only in a private header; an
// engine that no longer knows it keeps no options under it, which the printing tests notice.
inline constexpr auto kCupsOptionsProperty = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// What the job takes over from the printer chosen in the print dialog.
struct PrintJobSettings
{
    QString printerName; // may carry a CUPS instance after a "/"
    QString title;
    int copies = 1;
    bool collate = false;
    QPrinter::DuplexMode duplex = QPrinter::DuplexNone;
    QPageLayout pageLayout;
    QStringList options; // name, value, name, value... as the printer's properties set them
};

// The settings of the printer as the print dialog left them.
PrintJobSettings jobSettingsOf(QPrinter &printer);

// True where the program submits its print jobs itself (through CUPS), so that it learns
// whether the job was accepted; elsewhere the printer's own engine prints.
bool submitsJobsItself();

// Whether the printing service took a job, judged by the IPP status that finished its
// document: a successful status (0x0000 to 0x01FF) gives a job; a redirection, a client error
// or a server error (0x0200 on) does not.
bool jobAccepted(int ippStatus);

// Submits a PDF document as one print job. The job's id, or 0 when the printing service
// refused it or could not be reached; a job that waits in a paused queue has an id.
int submitPdfJob(const QByteArray &pdf, const PrintJobSettings &settings);

} // namespace receipts
