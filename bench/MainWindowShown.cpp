// Waiting for the first paint of the grid, which is painted with the rest of the window.
#include "MainWindowShown.h"

#include "mainwindow/Unit1.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

namespace bench {
namespace {

class FirstPaint : public QObject
{
public:
    explicit FirstPaint(QWidget *watched)
        : m_watched(watched)
    {
        m_watched->installEventFilter(this);
    }
    ~FirstPaint() override { m_watched->removeEventFilter(this); }

    bool wait(int timeoutMs)
    {
        if (m_painted)
            return true;
        QTimer::singleShot(timeoutMs, &m_loop, &QEventLoop::quit);
        m_loop.exec();
        return m_painted;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The loop ends once this event has been handled, so the paint itself is included.
        if (watched == m_watched && event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            m_loop.quit();
        }
        return false;
    }

private:
    QWidget *m_watched;
    QEventLoop m_loop;
    bool m_painted = false;
};

} // namespace

bool showMainWindow(mainwindow::TForm1 &form1, int timeoutMs)
{
    auto *grid = form1.findChild<QAbstractScrollArea *>(QStringLiteral("StringGrid1"));
    if (!grid)
        return false;
    FirstPaint painted(grid->viewport());
    form1.show();
    return painted.wait(timeoutMs);
}

} // namespace bench
