// What the printer text channel draws on: a printer's pages in the program, a recording
// surface with fixed metrics in the tests.
#pragma once

#include <QFont>
#include <QSize>
#include <QString>
#include <QStringView>

namespace receipts {

class ChannelSurface
{
public:
    virtual ~ChannelSurface() = default;

    // Starts the print job and its first page; false when the printer cannot be opened.
    virtual bool beginJob(const QString &documentName) = 0;
    // The printable area in device pixels; (0, 0) is its top-left corner.
    virtual QSize printableSize() const = 0;

    virtual void setFont(const QFont &font) = 0;
    // The character cell height (ascent plus descent) of the current font.
    virtual int cellHeight() const = 0;
    virtual int textWidth(QStringView text) const = 0;
    // Draws text in the current font with the top of its character cells at y.
    virtual void drawText(int x, int y, QStringView text) = 0;

    virtual bool newPage() = 0;
    // Finishes the last page and hands the job to the printing service.
    virtual bool endJob() = 0;
    // Gives up a job that went wrong after it had begun.
    virtual void abortJob() = 0;
};

} // namespace receipts
