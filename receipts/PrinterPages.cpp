// Drawing the receipt's runs on printer pages.
#include "receipts/PrinterPages.h"

#include "receipts/PrintJobSubmission.h"

#include <QFontMetrics>
#include <QPdfWriter>
#include <QPrinter>

namespace receipts {
namespace {

constexpr double kPointsPerInch = 72.0;

} // namespace

QFont deviceFont(const QFont &font, int dotsPerInchY)
{
    if (font.pointSizeF() <= 0)
        return font;
    QFont onDevice(font);
    onDevice.setPixelSize(qMax(1, qRound(font.pointSizeF() * dotsPerInchY / kPointsPerInch)));
    return onDevice;
}

PrinterPages::PrinterPages(QPrinter &printer)
    : m_printer(printer)
    , m_device(&printer)
{
}

PrinterPages::~PrinterPages()
{
    if (m_painter.isActive())
        abortJob();
}

// Qt's own print engine on a CUPS queue throws the scheduler's answer away, so a refused
// job would count as printed. The receipt is drawn into a PDF document with the printer's
// pages, resolution and margins instead, and submitted by endJob, which sees the answer.
bool PrinterPages::beginJob(const QString &documentName)
{
    m_printer.setDocName(documentName);
    m_device = &m_printer;
    if (m_printer.outputFormat() == QPrinter::NativeFormat && submitsJobsItself()) {
        m_document = std::make_unique<QBuffer>();
        m_document->open(QIODevice::WriteOnly);
        m_writer = std::make_unique<QPdfWriter>(m_document.get());
        m_writer->setTitle(documentName);
        m_writer->setCreator(m_printer.creator());
        m_writer->setResolution(m_printer.resolution());
        m_writer->setPageLayout(m_printer.pageLayout());
        m_device = m_writer.get();
    }
    return m_painter.begin(m_device);
}

QSize PrinterPages::printableSize() const
{
    return {m_device->width(), m_device->height()};
}

int PrinterPages::dotsPerInchY() const
{
    return m_device->logicalDpiY();
}

void PrinterPages::setFont(const QFont &font)
{
    m_painter.setFont(deviceFont(font, dotsPerInchY()));
}

int PrinterPages::cellHeight() const
{
    return m_painter.fontMetrics().height();
}

int PrinterPages::textWidth(QStringView text) const
{
    return m_painter.fontMetrics().horizontalAdvance(text.toString());
}

void PrinterPages::drawText(int x, int y, QStringView text)
{
    if (text.isEmpty())
        return;
    m_painter.drawText(QPoint(x, y + m_painter.fontMetrics().ascent()), text.toString());
}

bool PrinterPages::newPage()
{
    if (m_writer)
        return m_writer->newPage();
    return m_printer.newPage() && m_printer.printerState() != QPrinter::Error;
}

bool PrinterPages::endJob()
{
    const bool ended = m_painter.end();
    if (!m_writer)
        return ended && m_printer.printerState() != QPrinter::Error;
    const QByteArray pdf = m_document->data();
    m_writer.reset();
    m_document.reset();
    return ended && !pdf.isEmpty() && submitPdfJob(pdf, jobSettingsOf(m_printer)) > 0;
}

void PrinterPages::abortJob()
{
    if (m_writer) {
        // Nothing has reached the printing service yet: dropping the document is enough.
        if (m_painter.isActive())
            m_painter.end();
        m_writer.reset();
        m_document.reset();
        return;
    }
    m_printer.abort();
    if (m_painter.isActive())
        m_painter.end();
}

} // namespace receipts
