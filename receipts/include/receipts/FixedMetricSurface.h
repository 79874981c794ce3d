// A print surface with fixed metrics that records what is drawn where: a receipt laid out
// without a printer or a font, as the tests of the printer text channel and of the receipt
// check it and the receipt benchmark measures it.
#pragma once

#include "receipts/ChannelSurface.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

namespace receipts {

// In every font a character is as many pixels wide as the font has points, and its character
// cell is twice as high: a 10-point font draws "ab" 20 pixels wide in a 20-pixel cell.
class FixedMetricSurface final : public ChannelSurface
{
public:
    struct Drawn
    {
        int page = 0; // 1 for the first page
        int x = 0;
        int y = 0;
        QString text;
        QFont font;
    };

    // Where the surface fails, to play a printer that goes wrong.
    enum class Failure { None, AtBegin, AtNewPage, AtEnd };

    FixedMetricSurface(int width, int height, Failure failure = Failure::None)
        : m_width(width)
        , m_height(height)
        , m_failure(failure)
    {
    }

    static int charWidth(const QFont &font) { return font.pointSize(); }
    static int cellHeightOf(const QFont &font) { return 2 * font.pointSize(); }

    bool beginJob(const QString &documentName) override
    {
        ++beginCount;
        this->documentName = documentName;
        if (m_failure == Failure::AtBegin)
            return false;
        page = 1;
        return true;
    }
    QSize printableSize() const override
    {
        ++sizeReads;
        return {m_width, m_height};
    }
    void setFont(const QFont &font) override { m_font = font; }
    int cellHeight() const override { return cellHeightOf(m_font); }
    int textWidth(QStringView text) const override { return int(text.size()) * charWidth(m_font); }
    void drawText(int x, int y, QStringView text) override
    {
        drawn.append({page, x, y, text.toString(), m_font});
    }
    bool newPage() override
    {
        if (m_failure == Failure::AtNewPage)
            return false;
        ++page;
        return true;
    }
    bool endJob() override
    {
        ended = true;
        return m_failure != Failure::AtEnd;
    }
    void abortJob() override { aborted = true; }

    // The texts drawn, in order.
    QStringList texts() const
    {
        QStringList all;
        for (const Drawn &d : drawn)
            all << d.text;
        return all;
    }

    // Lets a test change the page after the job began; the channel must not notice.
    void resize(int width, int height)
    {
        m_width = width;
        m_height = height;
    }

    QList<Drawn> drawn;
    QString documentName;
    int beginCount = 0;
    int page = 0;
    mutable int sizeReads = 0;
    bool ended = false;
    bool aborted = false;

private:
    int m_width;
    int m_height;
    Failure m_failure;
    QFont m_font;
};

} // namespace receipts
