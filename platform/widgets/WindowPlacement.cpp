// Placing top-level windows by their frame.
#include "platform/widgets/WindowPlacement.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace platform {

namespace {

// The frame around window's client area; empty while the window is not framed, and always on
// a platform that draws no frames.
QMargins frameOf(const QWidget &window)
{
    const QWindow *handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

QRect primaryWorkArea()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    return primary ? primary->availableGeometry() : QRect();
}

// One axis of the fit: where a span of length starting at start goes within the area's span.
int fitSpan(int start, int length, int areaStart, int areaLength)
{
    if (length >= areaLength || start < areaStart)
        return areaStart;
    return std::min(start, areaStart + areaLength - length);
}

// Keeps a window's frame at its designed place inside the work area, and fits the client size
// to the designed outer size once the frame is known.
//
// Under X11 the window is not told when the window manager has framed it, and may hear nothing
// more of it once it is framed where it asked to be; so from its first showing it looks for its
// frame, for a few seconds (a platform that draws no frames never shows one). A window manager
// that has just framed a window may still carry out, afterwards, the geometry asked for before,
// undoing a fit made at once: the fit waits until the frame has been there for a moment.
class DesignedPlace : public QObject
{
public:
    DesignedPlace(QWidget &window, const QRect &outer)
        : QObject(&window)
        , m_window(window)
        , m_outer(fitIntoWorkArea(outer, primaryWorkArea()))
    {
        // Fitted already here, while the window has no native window: a platform without a
        // window manager makes it where its widget is and puts it back there when shown,
        // after a move asked for at Show.
        m_window.resize(m_outer.size());
        m_window.move(m_outer.topLeft());
        m_window.installEventFilter(this);
        m_frameWatch.setInterval(kFrameWatchIntervalMs);
        connect(&m_frameWatch, &QTimer::timeout, this, &DesignedPlace::fitOnceFramed);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Show comes before the window reaches the screen, so a move here is never seen.
        if (watched == &m_window && event->type() == QEvent::Show)
            keepInsideWorkArea();
        return false;
    }

private:
    void keepInsideWorkArea()
    {
        const QRect workArea = primaryWorkArea();
        if (!m_shown) {
            m_shown = true;
            m_outer = fitIntoWorkArea(m_outer, workArea);
            moveFrameTo(m_outer.topLeft());
            m_watchedFor.start();
            m_frameWatch.start();
            return;
        }
        // Shown again: where the user left it, while that still fits.
        const QRect left = m_window.frameGeometry();
        const QRect fitted = fitIntoWorkArea(left, workArea);
        if (fitted != left)
            m_window.move(fitted.topLeft());
    }

    void fitOnceFramed()
    {
        if (m_watchedFor.hasExpired(kFrameWatchMs))
            m_frameWatch.stop();
        const QMargins frame = frameOf(m_window);
        const std::optional<QSize> client = clientSizeOnceFramed(frame, m_outer.size());
        if (!client) {
            m_framedFor.invalidate();
            return;
        }
        if (!m_framedFor.isValid())
            m_framedFor.start();
        if (!m_framedFor.hasExpired(kFrameSettledMs))
            return;
        m_frameWatch.stop();
        // One request for place and size: a second one, sent before the window system has
        // confirmed the first, would carry the old size or place back with it.
        m_window.setGeometry(QRect(m_outer.topLeft() + QPoint(frame.left(), frame.top()), *client));
    }

    // Asks for the frame's place as such, also before the window is framed: a place asked for
    // by the client area's corner would be the frame's only once the frame is known.
    void moveFrameTo(const QPoint &place)
    {
        if (QWindow *handle = m_window.windowHandle())
            handle->setFramePosition(place);
        else
            m_window.move(place);
    }

    static constexpr int kFrameWatchMs = 5000;
    static constexpr int kFrameWatchIntervalMs = 50;
    static constexpr int kFrameSettledMs = 200;

    QWidget &m_window;
    QRect m_outer; // the designed frame, once shown fitted into the work area
    bool m_shown = false;
    QElapsedTimer m_watchedFor;
    QElapsedTimer m_framedFor;
    QTimer m_frameWatch;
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
        m_window.move(centredInWorkArea(outer, on->availableGeometry()).topLeft());
    }

    QWidget &m_window;
    QMargins m_centredWith;
};

} // namespace

QRect fitIntoWorkArea(const QRect &frame, const QRect &workArea)
{
    if (workArea.isEmpty())
        return frame;
    return QRect(QPoint(fitSpan(frame.x(), frame.width(), workArea.x(), workArea.width()),
                        fitSpan(frame.y(), frame.height(), workArea.y(), workArea.height())),
                 frame.size());
}

QRect centredInWorkArea(const QSize &outer, const QRect &workArea)
{
    const QPoint middle(workArea.x() + (workArea.width() - outer.width()) / 2,
                        workArea.y() + (workArea.height() - outer.height()) / 2);
    return fitIntoWorkArea(QRect(middle, outer), workArea);
}

std::optional<QSize> clientSizeOnceFramed(const QMargins &frame, const QSize &outer)
{
    // While the window manager is still reparenting the window, the frame can read as
    // negative or as large as the window itself; neither is a frame the window may be fitted to.
    const bool plausible = frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0
        && frame.bottom() >= 0 && frame.left() + frame.right() < outer.width()
        && frame.top() + frame.bottom() < outer.height();
    if (frame.isNull() || !plausible)
        return std::nullopt;
    return outer.shrunkBy(frame);
}

void placeWindow(QWidget &window, const QRect &outer)
{
    new DesignedPlace(window, outer);
}

void centreOnScreen(QWidget &window)
{
    new ScreenCentre(window);
}

} // namespace platform
