// The printer text channel's layout rules.
#include "receipts/PrinterTextChannel.h"

#include "receipts/ChannelSurface.h"

namespace receipts {
namespace {

// The gap left between lines, on top of the tallest character cell of the line.
constexpr int kLineGap = 2;

// Tabs, line feeds and the like would have the font engine break or drop text on its own;
// the channel lays every control character out as a space instead.
QString withControlsAsSpaces(QStringView run)
{
    QString text = run.toString();
    for (QChar &c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u' ';
    }
    return text;
}

} // namespace

PrinterTextChannel::PrinterTextChannel(ChannelSurface &surface)
    : m_surface(surface)
{
}

PrinterTextChannel::~PrinterTextChannel()
{
    abandon();
}

void PrinterTextChannel::setFont(const QFont &font)
{
    m_font = font;
    if (m_open)
        m_surface.setFont(font);
}

void PrinterTextChannel::open(const QString &documentName)
{
    if (!m_surface.beginJob(documentName))
        throw PrinterFailure();
    m_open = true;
    const QSize size = m_surface.printableSize();
    m_width = size.width();
    m_height = size.height();
    m_x = 0;
    m_y = 0;
    m_lineHeight = 0;
    m_surface.setFont(m_font);
}

void PrinterTextChannel::write(QStringView run)
{
    if (!m_open)
        throw PrinterFailure();
    const QString text = withControlsAsSpaces(run);
    QStringView rest(text);
    for (;;) {
        qsizetype length = fittingLength(rest);
        // A character wider than the whole line still has to go somewhere, or the rest of
        // the run would never get shorter.
        if (length == 0 && m_x == 0 && !rest.isEmpty())
            length = 1;
        draw(rest.first(length));
        rest = rest.sliced(length);
        if (rest.isEmpty())
            return;
        lineEnd();
    }
}

// The longest leading part that fits between the pen and the right edge. The width of a
// leading part never shrinks as it grows, so halving finds the same part as dropping
// characters from the end one by one, without measuring a long text over and over.
qsizetype PrinterTextChannel::fittingLength(QStringView text) const
{
    const int room = m_width - m_x;
    if (m_surface.textWidth(text) <= room)
        return text.size();
    qsizetype fits = 0;
    qsizetype tooLong = text.size();
    while (tooLong - fits > 1) {
        const qsizetype middle = fits + (tooLong - fits) / 2;
        if (m_surface.textWidth(text.first(middle)) <= room)
            fits = middle;
        else
            tooLong = middle;
    }
    return fits;
}

// Every part counts for the line height, the empty part left at a full line's end included:
// its height is that of its font, whatever its text.
void PrinterTextChannel::draw(QStringView part)
{
    m_surface.drawText(m_x, m_y, part);
    m_x += m_surface.textWidth(part);
    const int textHeight = m_surface.cellHeight();
    if (textHeight > m_lineHeight)
        m_lineHeight = textHeight + kLineGap;
}

void PrinterTextChannel::lineEnd()
{
    if (!m_open)
        throw PrinterFailure();
    const int ended = m_lineHeight;
    m_x = 0;
    m_y += ended > 0 ? ended : m_surface.cellHeight();
    m_lineHeight = 0;
    if (m_y > m_height - 2 * ended) {
        if (!m_surface.newPage())
            throw PrinterFailure();
        m_y = 0;
    }
}

void PrinterTextChannel::close()
{
    if (!m_open)
        throw PrinterFailure();
    m_open = false;
    if (!m_surface.endJob())
        throw PrinterFailure();
}

void PrinterTextChannel::abandon()
{
    if (!m_open)
        return;
    m_open = false;
    m_surface.abortJob();
}

} // namespace receipts
