// The printer text channel's surface on a real printer: a QPainter on a QPrinter.
#pragma once

#include "PrintSurface.h"

#include <QPainter>

class QPrinter;

namespace receipts {

// The font as drawn on a device of the given vertical resolution: a font given in points
// keeps its physical size, its pixel height rounded to the nearest whole pixel.
QFont deviceFont(const QFont &font, int dotsPerInchY);

class PrinterSurface final : public PrintSurface
{
public:
    explicit PrinterSurface(QPrinter &printer);
    ~PrinterSurface() override;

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
    QPrinter &m_printer;
    QPainter m_painter;
};

} // namespace receipts
