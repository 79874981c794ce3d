// The printer text channel's surface on a real printer: a QPainter on a QPrinter, or, where
// the program submits the job itself, on a PDF document laid out as that printer's pages.
#pragma once

#include "receipts/ChannelSurface.h"

#include <QBuffer>
#include <QPainter>

#include <memory>

class QPagedPaintDevice;
class QPdfWriter;
class QPrinter;

namespace receipts {

// The font as drawn on a device of the given vertical resolution: a font given in points
// keeps its physical size, its pixel height rounded to the nearest whole pixel.
QFont deviceFont(const QFont &font, int dotsPerInchY);

class PrinterPages final : public ChannelSurface
{
public:
    explicit PrinterPages(QPrinter &printer);
    ~PrinterPages() override;

    bool beginJob(const QString &documentName) override;
    QSize printableSize() const override;
    void setFont(const QFont &font) override;
    int cellHeight() const override;
    int textWidth(QStringView text) const override;
    void drawText(int x, int y, QStringView text) override;
    bool newPage() override;
    bool endJob() override;
    void abortJob() override;

private:
    int dotsPerInchY() const;

    QPrinter &m_printer;
    // Set while a job is drawn into a PDF document that endJob hands to the printing service.
    std::unique_ptr<QBuffer> m_document;
    std::unique_ptr<QPdfWriter> m_writer;
    QPagedPaintDevice *m_device = nullptr;
    QPainter m_painter;
};

} // namespace receipts
