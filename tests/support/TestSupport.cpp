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

WorkingFolder::WorkingFolder()
    : m_previous(QDir::currentPath())
{
    QDir::setCurrent(m_dir.path());
}

WorkingFolder::~WorkingFolder()
{
    QDir::setCurrent(m_previous);
}

ModalAnswerer::ModalAnswerer()
{
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_timer.start();
}

ModalAnswerer::~ModalAnswerer() = default;

void ModalAnswerer::clickLater(QObject *button)
{
    QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
}

namespace {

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
        m_boxes << seen;
        for (QAbstractButton *button : box->buttons()) {
            if (plain(button->text()) == plain(buttonText)) {
                clickLater(button);
                return;
            }
        }
        m_unexpected << QStringLiteral("no button \"%1\" in \"%2\"").arg(buttonText, box->text());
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

void ModalAnswerer::poll()
{
    m_handled.removeIf([](const QPointer<QWidget> &w) { return !w || !w->isVisible(); });
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || m_handled.contains(modal))
        return;
    m_handled << modal;
    // A window of the program is shown again and again; once hidden it counts as new.
    modal->installEventFilter(this);
    if (m_answers.empty()) {
        QString text = modal->windowTitle();
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            text += QStringLiteral(": ") + box->text();
        m_unexpected << QStringLiteral("unanswered modal window %1").arg(text);
        closeLater(modal);
        return;
    }
    Handler answer = std::move(m_answers.front());
    m_answers.pop_front();
    answer(modal);
}

bool ModalAnswerer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide) {
        m_handled.removeIf([watched](const QPointer<QWidget> &w) { return !w || w == watched; });
        watched->removeEventFilter(this);
    }
    return QObject::eventFilter(watched, event);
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
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void typeText(QWidget *widget, const QString &text)
{
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

} // namespace testsupport
