// Line-oriented text output onto printer pages: runs of text in the current font, line ends,
// wrapping at the right edge of the printable area and page breaks.
#pragma once

#include <QFont>
#include <QPoint>
#include <QString>
#include <QStringView>

namespace receipts {

class ChannelSurface;

// Thrown by the channel when the printer fails; the receipt printing catches it.
struct PrinterFailure
{
};

class PrinterTextChannel
{
public:
    explicit PrinterTextChannel(ChannelSurface &surface);
    ~PrinterTextChannel();

    // Takes effect for the runs written after it, also when set before opening.
    void setFont(const QFont &font);

    void open(const QString &documentName);
    // Draws the run at the pen; what does not fit goes on at the left edge of the next line.
    void write(QStringView run);
    void lineEnd();
    void close();
    // Gives up the job after a failure; nothing when the channel is not open.
    void abandon();

    bool isOpen() const { return m_open; }
    QPoint pen() const { return {m_x, m_y}; }
    int lineHeight() const { return m_lineHeight; }

private:
    qsizetype fittingLength(QStringView text) const;
    void draw(QStringView part);

    ChannelSurface &m_surface;
    QFont m_font;
    bool m_open = false;
    int m_width = 0;
    int m_height = 0;
    int m_x = 0;
    int m_y = 0;
    int m_lineHeight = 0;
};

} // namespace receipts
