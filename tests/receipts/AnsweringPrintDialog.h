// A print dialog that answers as a test tells it, printing onto fixed-metric surfaces that it
// keeps, so that a test can look at each receipt once it is printed.
#pragma once

#include "receipts/FixedMetricSurface.h"
#include "receipts/ReceiptPrintDialog.h"

#include <functional>
#include <memory>
#include <vector>

namespace testsupport {

class AnsweringPrintDialog final : public receipts::ReceiptPrintDialog
{
public:
    using Outcome = receipts::ReceiptPrintDialog::Outcome;

    // A page wide and high enough for a whole receipt without wrapping.
    static constexpr int kWidth = 3000;
    static constexpr int kHeight = 20000;

    Outcome outcome = Outcome::Chosen;
    receipts::FixedMetricSurface::Failure failure = receipts::FixedMetricSurface::Failure::None;
    int pageHeight = kHeight;
    // Called as the printing closes a job, before the surface ends it.
    std::function<void()> atEndJob;

    Choice run(QWidget *parent) override
    {
        ++runs;
        lastParent = parent;
        if (outcome != Outcome::Chosen)
            return {outcome, nullptr};
        surfaces.push_back(
            std::make_unique<receipts::FixedMetricSurface>(kWidth, pageHeight, failure));
        return {outcome, std::make_unique<Forwarding>(*surfaces.back(), atEndJob)};
    }

    int runs = 0;
    QWidget *lastParent = nullptr;
    std::vector<std::unique_ptr<receipts::FixedMetricSurface>> surfaces;

private:
    // The surface the printing owns and drops; it draws onto one the dialog keeps.
    class Forwarding final : public receipts::ChannelSurface
    {
    public:
        Forwarding(ChannelSurface &target, std::function<void()> atEndJob)
            : m_target(target)
            , m_atEndJob(std::move(atEndJob))
        {
        }
        bool beginJob(const QString &name) override { return m_target.beginJob(name); }
        QSize printableSize() const override { return m_target.printableSize(); }
        void setFont(const QFont &font) override { m_target.setFont(font); }
        int cellHeight() const override { return m_target.cellHeight(); }
        int textWidth(QStringView text) const override { return m_target.textWidth(text); }
        void drawText(int x, int y, QStringView text) override { m_target.drawText(x, y, text); }
        bool newPage() override { return m_target.newPage(); }
        bool endJob() override
        {
            if (m_atEndJob)
                m_atEndJob();
            return m_target.endJob();
        }
        void abortJob() override { m_target.abortJob(); }

    private:
        ChannelSurface &m_target;
        std::function<void()> m_atEndJob;
    };
};

} // namespace testsupport
