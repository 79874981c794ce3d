// Placing top-level windows by their frame.
#include "platform/WindowPlacement.h"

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
        // Fitted after the event: the window is not resized while it handles its own move.
        if (watched == &m_window && isGeometryNews(event->type()))
            QMetaObject::invokeMethod(this, &DesignedPlace::fitOnceFramed, Qt::QueuedConnection);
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
        if (m_fitted || frame.isNull())
            return;
        m_fitted = true;
        m_window.removeEventFilter(this);
        m_window.resize(insideFrame(m_outer.size(), frame));
        m_window.move(m_outer.topLeft());
    }

    QWidget &m_window;
    const QRect m_outer;
    bool m_fitted = false;
};

// Centres the frame at every showing, and again once the frame of a first showing is known.
// A window is moved by its frame only while it has no native window or once its frame is
// known: a window that is on its way to the screen, unframed, would be moved by its client
// area instead.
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
        const QMargins frame = frameOf(m_window);
        switch (event->type()) {
        case QEvent::Polish: // the first showing, before the native window is made
            if (!m_window.windowHandle())
                centre(expectedFrame());
            break;
        case QEvent::Show:
            if (!frame.isNull())
                centre(frame);
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (m_window.isVisible() && !frame.isNull() && frame != m_centredWith)
                centre(frame);
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Before its first showing the window has no frame yet; the window it belongs to shows
    // what the window manager will give it.
    QMargins expectedFrame() const
    {
        if (!m_window.parentWidget())
            return {};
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
