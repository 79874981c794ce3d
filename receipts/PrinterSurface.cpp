// Drawing the receipt's runs on printer pages.
#include "PrinterSurface.h"

#include <QFontMetrics>
#include <QPrinter>

namespace receipts {
namespace {

constexpr double kPointsPerInch = 72.0;

} // namespace

QFont deviceFont(const QFont &font, int dotsPerInchY)
{
    // A font set in pixels reports a point size of -1 and is returned unchanged.
    if (font.pointSizeF() <= 0)
        return font;
    QFont onDevice(font);
    // At 600 dots per inch a 12-point font becomes 12 * 600 / 72 = 100 pixels high. The floor of 1
    // keeps a tiny font valid, as Qt rejects a pixel size of 0.
    onDevice.setPixelSize(qMax(1, qRound(font.pointSizeF() * dotsPerInchY / kPointsPerInch)));
    return onDevice;
}

PrinterSurface::PrinterSurface(QPrinter &printer)
    : m_printer(printer)
{
}

PrinterSurface::~PrinterSurface()
{
    if (m_painter.isActive())
        abortJob();
}

bool PrinterSurface::beginJob(const QString &documentName)
{
    m_printer.setDocName(documentName);
    return m_painter.begin(&m_printer);
}

QSize PrinterSurface::printableSize() const
{
    return {m_printer.width(), m_printer.height()};
}

void PrinterSurface::setFont(const QFont &font)
{
    m_painter.setFont(deviceFont(font, m_printer.logicalDpiY()));
}

int PrinterSurface::cellHeight() const
{
    return m_painter.fontMetrics().height();
}

int PrinterSurface::textWidth(QStringView text) const
{
    return m_painter.fontMetrics().horizontalAdvance(text.toString());
}

void PrinterSurface::drawText(int x, int y, QStringView text)
{
    if (text.isEmpty())
        return;
    // QPainter places text by its baseline, while y is the top of the character cell, so the
    // ascent is added.
    m_painter.drawText(QPoint(x, y + m_painter.fontMetrics().ascent()), text.toString());
}

bool PrinterSurface::newPage()
{
    return m_printer.newPage() && m_printer.printerState() != QPrinter::Error;
}

bool PrinterSurface::endJob()
{
    // The painter has to end first: that finishes the job, and the printer state read afterwards
    // covers its last page too.
    const bool ended = m_painter.end();
    return ended && m_printer.printerState() != QPrinter::Error;
}

void PrinterSurface::abortJob()
{
    m_printer.abort();
    if (m_painter.isActive())
        m_painter.end();
}

} // namespace receipts
