// Test helpers.
#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QTest>

namespace testsupport {

// The old working directory is read in the initializer list, before the body changes it; read any
// later, it would be the temporary folder itself.
WorkingFolder::WorkingFolder()
    : m_previous(QDir::currentPath())
{
    QDir::setCurrent(m_dir.path());
}

// Members are destroyed after this body, so the process has already left the folder when m_dir
// deletes it. Some systems refuse to remove a directory that is still current.
WorkingFolder::~WorkingFolder()
{
    QDir::setCurrent(m_previous);
}

// Needs a QApplication to exist already. A filter on the application object sees events before
// their receivers do, so dialogs need no hook of their own.
ModalAnswerer::ModalAnswerer()
{
    qApp->installEventFilter(this);
}

ModalAnswerer::~ModalAnswerer() = default;

// The slot is looked up by name, so the object needs an invokable click(). If it is deleted before
// the event loop gets to the call, Qt drops the call.
void ModalAnswerer::clickLater(QObject *button)
{
    QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
}

namespace {

// Takes a copy, because remove() changes the string in place. "&Yes" becomes "Yes".
QString plain(QString text)
{
    return text.remove(u'&');
}

void closeLater(QWidget *widget)
{
    QMetaObject::invokeMethod(widget, "close", Qt::QueuedConnection);
}

} // namespace

void ModalAnswerer::pressInMessageBox(const QString &buttonText)
{
    // The lambda runs only when a window opens, long after this call may have returned, so it
    // holds its own copy of buttonText.
    m_answers.push_back([this, buttonText](QWidget *widget) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (!box) {
            m_unexpected << QStringLiteral("not a message box: %1 \"%2\"")
                                .arg(widget->metaObject()->className(), widget->windowTitle());
            closeLater(widget);
            return;
        }
        SeenBox seen;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        for (QAbstractButton *button : box->buttons())
            seen.buttons << button->text();
        if (box->defaultButton())
            seen.defaultButton = box->defaultButton()->text();
        if (box->escapeButton())
            seen.escapeButton = box->escapeButton()->text();
        // Stored before the button is looked for, so messageBoxes() includes a box even when no
        // button matches.
        m_boxes << seen;
        for (QAbstractButton *button : box->buttons()) {
            if (plain(button->text()) == plain(buttonText)) {
                clickLater(button);
                return;
            }
        }
        m_unexpected << QStringLiteral("no button \"%1\" in \"%2\"").arg(buttonText, box->text());
        // Without this the box's modal loop would go on waiting and the test would hang.
        closeLater(box);
    });
}

void ModalAnswerer::handleWith(Handler handler)
{
    m_answers.push_back(std::move(handler));
}

void ModalAnswerer::closeNext()
{
    m_answers.push_back([](QWidget *widget) { closeLater(widget); });
}

QStringList ModalAnswerer::messageTexts() const
{
    QStringList texts;
    for (const SeenBox &box : m_boxes)
        texts << box.text;
    return texts;
}

void ModalAnswerer::clear()
{
    m_answers.clear();
    m_boxes.clear();
    m_unexpected.clear();
}

// allAnswered() turns true as soon as the last answer is taken from the queue, while its window
// may still be up; this also waits for the windows. A deleted window counts as closed.
bool ModalAnswerer::settled() const
{
    if (!m_answers.empty())
        return false;
    for (const QPointer<QWidget> &window : m_open) {
        if (window && window->isVisible())
            return false;
    }
    return true;
}

void ModalAnswerer::answer(QWidget *modal)
{
    if (m_answers.empty()) {
        QString text = modal->windowTitle();
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            text += QStringLiteral(": ") + box->text();
        m_unexpected << QStringLiteral("unanswered modal window %1").arg(text);
        closeLater(modal);
        return;
    }
    Handler handler = std::move(m_answers.front());
    // Removed before it runs: a handler may open a second modal window, whose answer is then taken
    // from inside this call and must be the next in the queue.
    m_answers.pop_front();
    // The handler may delete the window, so it is looked at afterwards only through this pointer.
    QPointer<QWidget> window = modal;
    handler(modal);
    // A check that failed inside the answer left it early, with the window still open.
    if (QTest::currentTestFailed() && window && window->isVisible())
        closeLater(window);
}

// Only watches: returning false on every path lets the event go on to its receiver. Spontaneous
// Show events come from the window system, as when a minimised window is restored, and use up no
// answer.
bool ModalAnswerer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show || event->spontaneous() || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (!widget->isWindow() || !widget->isModal())
        return false;
    // Shown, but its modal loop has not started yet: the answer waits for that loop.
    m_open.removeIf([](const QPointer<QWidget> &w) { return !w || !w->isVisible(); });
    m_open << widget;
    QMetaObject::invokeMethod(
        this,
        [this, window = QPointer<QWidget>(widget)] {
            // A window that closed before the queued call ran takes no answer, which stays for the
            // next one.
            if (window && window->isVisible())
                answer(window);
        },
        Qt::QueuedConnection);
    return false;
}

QStringList visibleTopLevelWindows()
{
    QStringList names;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible())
            names << QStringLiteral("%1 \"%2\"")
                         .arg(widget->metaObject()->className(), widget->windowTitle());
    }
    return names;
}

// A file that can't be opened gives the same empty array as an empty file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Replaces what the file held. Without the Text flag no line endings are translated, so the
    // bytes land as given; a short or failed write returns false.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void typeText(QWidget *widget, const QString &text)
{
    // The key code is what a keyboard sends with the character: its upper case letter.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(c.toUpper().unicode()), QString(c),
                            Qt::NoModifier);
}

} // namespace testsupport
