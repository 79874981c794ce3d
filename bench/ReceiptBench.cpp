// Composing one receipt on the printer text channel: on the tests' fixed-metric surface (the
// channel's and the receipt's own work) and on a page image drawn by Qt with the receipt's
// real fonts (what a printer adds, short of its driver and spooler).
#include "BenchRegisters.h"
#include "Comparisons.h"
#include "receipts/FixedMetricSurface.h"
#include "receipts/PrinterPages.h"
#include "receipts/PrinterTextChannel.h"
#include "receipts/Receipt.h"
#include "receipts/ReceiptFonts.h"
#include "register/TicketContents.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using bench::BenchRegisters;
using namespace tickets;

// About as many characters a line and lines a page as an A4 page at 600 dpi in the receipt's
// fonts: the fixed metrics make a character as wide as its font's point size.
constexpr int kFixedPageWidth = 1300;
constexpr int kFixedPageHeight = 1800;

// An A4 page at 300 dpi, the resolution of a shop's laser printer in draft mode.
constexpr int kImageDotsPerInch = 300;
constexpr int kImagePageWidth = 2480;
constexpr int kImagePageHeight = 3508;

struct ReceiptRow
{
    TicketContents reg;
    int row = 0;
    bool ready = false;
};

// The ticket with the most text of those in the register, the receipt with the most to lay
// out and wrap.
const ReceiptRow &receiptRow()
{
    static const std::unique_ptr<ReceiptRow> chosen = [] {
        auto made = std::make_unique<ReceiptRow>();
        if (!BenchRegisters::get().openFull(made->reg))
            return made;
        qsizetype longest = -1;
        for (int row = 1; row <= made->reg.vars.RecordCount; ++row) {
            qsizetype length = 0;
            for (const int column : {colClientName, colPhoneModel, colImei, colBatteryNo, colFault})
                length += made->reg.table.cellView(column, row).size();
            if (length > longest) {
                longest = length;
                made->row = row;
            }
        }
        made->ready = made->row > 0;
        return made;
    }();
    return *chosen;
}

// A page in memory that Qt's raster engine draws on, measured with the fonts at the page's
// resolution as on a printer. The page is made once and drawn over by every receipt: a
// printer's blank sheet costs the program nothing.
class PageImageSurface final : public receipts::ChannelSurface
{
public:
    PageImageSurface()
        : m_page(kImagePageWidth, kImagePageHeight, QImage::Format_RGB32)
    {
        m_page.fill(Qt::white);
    }

    bool beginJob(const QString &) override { return m_painter.begin(&m_page); }
    QSize printableSize() const override { return m_page.size(); }
    void setFont(const QFont &font) override
    {
        m_painter.setFont(receipts::deviceFont(font, kImageDotsPerInch));
    }
    int cellHeight() const override { return m_painter.fontMetrics().height(); }
    int textWidth(QStringView text) const override
    {
        return m_painter.fontMetrics().horizontalAdvance(text.toString());
    }
    void drawText(int x, int y, QStringView text) override
    {
        if (!text.isEmpty())
            m_painter.drawText(QPoint(x, y + m_painter.fontMetrics().ascent()), text.toString());
    }
    bool newPage() override { return true; }
    bool endJob() override { return m_painter.end(); }
    void abortJob() override
    {
        if (m_painter.isActive())
            m_painter.end();
    }

private:
    QImage m_page;
    QPainter m_painter;
};

bool compose(receipts::ChannelSurface &surface, const ReceiptRow &chosen,
             const receipts::ReceiptFonts &fonts)
{
    receipts::PrinterTextChannel channel(surface);
    try {
        receipts::writeReceipt(channel, chosen.reg, chosen.row, fonts);
    } catch (const receipts::PrinterFailure &) {
        return false;
    }
    return true;
}

// Measured: a new surface and channel, and the whole receipt written on them, as the program
// makes one of each for every receipt.
void ReceiptFixedMetric(benchmark::State &state)
{
    const ReceiptRow &chosen = receiptRow();
    if (!chosen.ready) {
        state.SkipWithError("the register has no ticket for a receipt");
        return;
    }
    const receipts::ReceiptFonts fonts = receipts::standardReceiptFonts();
    qsizetype runs = 0;
    for (auto _ : state) {
        receipts::FixedMetricSurface surface(kFixedPageWidth, kFixedPageHeight);
        if (!compose(surface, chosen, fonts) || !surface.ended) {
            state.SkipWithError("the receipt could not be written");
            break;
        }
        runs = surface.drawn.size();
    }
    state.counters["drawn_runs"] = double(runs);
}

// Measured: the whole receipt written on the page image, the painter begun and ended with it.
void ReceiptPageImage(benchmark::State &state)
{
    const ReceiptRow &chosen = receiptRow();
    if (!chosen.ready) {
        state.SkipWithError("the register has no ticket for a receipt");
        return;
    }
    const receipts::ReceiptFonts fonts = receipts::standardReceiptFonts();
    PageImageSurface surface;
    for (auto _ : state) {
        if (!compose(surface, chosen, fonts)) {
            state.SkipWithError("the receipt could not be drawn");
            break;
        }
    }
}

BENCHMARK(ReceiptFixedMetric)->Name("Receipt/fixed_metric")->Unit(benchmark::kMicrosecond);
BENCHMARK(ReceiptPageImage)->Name("Receipt/page_image")->Unit(benchmark::kMicrosecond);

const bench::AddComparisons receiptComparisons({
    {"Receipt, fixed-metric", bench::timeOf("Receipt/fixed_metric"), bench::noFloor()},
    {"Receipt, 300 dpi image", bench::timeOf("Receipt/page_image"), bench::noFloor()},
});

} // namespace
