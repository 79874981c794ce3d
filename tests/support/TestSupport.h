// Helpers shared by the test programs: a working folder of its own for each test, and an
// answerer that plays the user at modal dialogs and message boxes.
#pragma once

#include <QDir>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <functional>

namespace testsupport {

// Makes a new empty folder the working directory, and restores the old one at the end.
class WorkingFolder
{
public:
    WorkingFolder();
    ~WorkingFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

struct SeenBox
{
    QString title;
    QString text;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString defaultButton;
    QString escapeButton;
};

// Answers the modal windows that open while a test runs, in the order they open. Each
// modal window is answered when it is shown: the answer is posted from its Show event, so it
// runs inside the window's own modal loop, and clicks are queued so that the answer never
// blocks inside a nested one. A window shown again is answered again. A modal window that
// opens with no answer queued is recorded as unexpected and closed, so a test never hangs.
class ModalAnswerer : public QObject
{
    Q_OBJECT
public:
    ModalAnswerer();
    ~ModalAnswerer() override;

    using Handler = std::function<void(QWidget *)>;

    // The next modal window must be a message box; records it and presses the button whose
    // text (with '&' removed) is buttonText.
    void pressInMessageBox(const QString &buttonText);
    // The next modal window is handed to handler (a dialog of the program, typically).
    void handleWith(Handler handler);
    // The next modal window is closed as by its title bar close box.
    void closeNext();

    const QList<SeenBox> &messageBoxes() const { return m_boxes; }
    QStringList messageTexts() const;
    const QStringList &unexpected() const { return m_unexpected; }
    bool allAnswered() const { return m_answers.empty(); }
    // Every answer given and every window it answered closed again: what a test waits for
    // after a command whose windows open from the event loop.
    bool settled() const;
    void clear();

    // Clicks a widget's button later, from the event loop.
    static void clickLater(QObject *button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void answer(QWidget *modal);

    std::deque<Handler> m_answers;
    QList<QPointer<QWidget>> m_open; // answered or being answered, not yet closed
    QList<SeenBox> m_boxes;
    QStringList m_unexpected;
};

// The visible top-level windows; a test should leave none behind.
QStringList visibleTopLevelWindows();

// Reads and writes whole files, for byte fixtures.
QByteArray readFile(const QString &path);
bool writeFile(const QString &path, const QByteArray &bytes);

// Types text into widget one character at a time, as a keyboard would; unlike
// QTest::keyClicks it takes any character, Cyrillic included.
void typeText(QWidget *widget, const QString &text);

} // namespace testsupport

// Fails the running test when a modal window went unanswered or an answer is left over.
#define TOLVIK_VERIFY_ALL_ANSWERED(answerer)                                                       \
    do {                                                                                           \
        QVERIFY2((answerer).unexpected().isEmpty(),                                                \
                 qPrintable((answerer).unexpected().join(QStringLiteral("; "))));                  \
        QVERIFY((answerer).allAnswered());                                                         \
    } while (false)

// Waits until every answer is given and its window closed, then checks as above.
#define TOLVIK_TRY_ALL_ANSWERED(answerer)                                                          \
    do {                                                                                           \
        QTRY_VERIFY((answerer).settled());                                                         \
        TOLVIK_VERIFY_ALL_ANSWERED(answerer);                                                      \
    } while (false)
