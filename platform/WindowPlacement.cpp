// Placing top-level windows by their frame.
#include "WindowPlacement.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace platform {

namespace {

// The frame around window's client area; empty while the window is not framed, and always on
// a platform that draws no frames.
QMargins frameOf(const QWidget &window)
{
    const QWindow *handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

QSize insideFrame(const QSize &outer, const QMargins &frame)
{
    return outer.shrunkBy(frame).expandedTo(QSize(1, 1));
}

// Fits the client size to the designed outer size as soon as the frame is known.
class DesignedPlace : public QObject
{
public:
    DesignedPlace(QWidget &window, const QRect &outer)
        : QObject(&window)
        , m_window(window)
        , m_outer(outer)
    {
        m_window.resize(insideFrame(m_outer.size(), frameOf(m_window)));
        m_window.move(m_outer.topLeft());
        m_window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_window && isGeometryNews(event->type()))
            fitOnceFramed();
        return QObject::eventFilter(watched, event);
    }

private:
    static bool isGeometryNews(QEvent::Type type)
    {
        return type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize;
    }

    void fitOnceFramed()
    {
        const QMargins frame = frameOf(m_window);
        if (frame.isNull())
            return;
        m_window.removeEventFilter(this);
        m_window.resize(insideFrame(m_outer.size(), frame));
        m_window.move(m_outer.topLeft());
    }

    QWidget &m_window;
    const QRect m_outer;
};

// Centres the frame at every showing, and again once the frame of a first showing is known.
class ScreenCentre : public QObject
{
public:
    explicit ScreenCentre(QWidget &window)
        : QObject(&window)
        , m_window(window)
    {
        m_window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != &m_window)
            return false;
        if (event->type() == QEvent::Show) {
            centre(expectedFrame());
        } else if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            const QMargins frame = frameOf(m_window);
            if (m_window.isVisible() && frame != m_centredWith)
                centre(frame);
        }
        return false;
    }

private:
    // Before its first showing the window has no frame yet; the window it belongs to shows
    // what the window manager will give it.
    QMargins expectedFrame() const
    {
        const QMargins own = frameOf(m_window);
        if (!own.isNull() || !m_window.parentWidget())
            return own;
        return frameOf(*m_window.parentWidget()->window());
    }

    QScreen *screen() const
    {
        if (const QWidget *parent = m_window.parentWidget())
            return parent->window()->screen();
        return m_window.screen();
    }

    void centre(const QMargins &frame)
    {
        m_centredWith = frame;
        const QScreen *on = screen();
        if (!on)
            return;
        const QSize outer = m_window.size().grownBy(frame);
        const QRect screenArea = on->geometry();
        m_window.move(screenArea.x() + (screenArea.width() - outer.width()) / 2,
                      screenArea.y() + (screenArea.height() - outer.height()) / 2);
    }

    QWidget &m_window;
    QMargins m_centredWith;
};

} // namespace

void placeWindow(QWidget &window, const QRect &outer)
{
    new DesignedPlace(window, outer);
}

void centreOnScreen(QWidget &window)
{
    new ScreenCentre(window);
}

} // namespace platform
