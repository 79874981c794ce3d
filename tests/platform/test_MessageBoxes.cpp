// The plain, confirmation and error boxes as the user sees them.
#include "TestMain.h"
#include "TestSupport.h"
#include "platform/widgets/MessageBoxes.h"

#include <QTest>

using testsupport::ModalAnswerer;

// Opens the boxes for real and compares what was on the screen. A call that shows a modal box
// comes back only once the box is answered, so a test first tells a ModalAnswerer what to do, then
// makes the call, and afterwards reads the SeenBox records. An empty unexpected() shows that
// nothing else turned up meanwhile. The full stop rule is tested on its text function alone,
// without a box.
class MessageBoxesTest : public QObject
{
    Q_OBJECT
private slots:
    void plainMessage();
    void confirmation_data();
    void confirmation();
    void errorBoxFullStopRule_data();
    void errorBoxFullStopRule();
    void errorBoxLooksLikeAnError();
};

void MessageBoxesTest::plainMessage()
{
    ModalAnswerer answerer;
    answerer.pressInMessageBox(QStringLiteral("OK"));
    platform::ShowMessage(QStringLiteral("Не найдено!"));
    QVERIFY(answerer.unexpected().isEmpty());
    // Checked before first(), which needs a list that is not empty.
    QCOMPARE(answerer.messageBoxes().size(), 1);
    const testsupport::SeenBox box = answerer.messageBoxes().first();
    QCOMPARE(box.title, QStringLiteral("Tolvik"));
    QCOMPARE(box.text, QStringLiteral("Не найдено!"));
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.buttons, QStringList {QStringLiteral("OK")});
}

void MessageBoxesTest::confirmation_data()
{
    QTest::addColumn<bool>("pressYes");
    QTest::addColumn<bool>("closeInstead");
    QTest::addColumn<bool>("result");
    QTest::newRow("yes") << true << false << true;
    QTest::newRow("cancel") << false << false << false;
    // Closing the box without pressing a button must count as Cancel. In this row pressYes is not
    // looked at.
    QTest::newRow("closed") << false << true << false;
}

void MessageBoxesTest::confirmation()
{
    QFETCH(bool, pressYes);
    QFETCH(bool, closeInstead);
    QFETCH(bool, result);
    ModalAnswerer answerer;
    if (closeInstead)
        answerer.closeNext();
    else
        answerer.pressInMessageBox(pressYes ? QStringLiteral("Yes") : QStringLiteral("Cancel"));
    QCOMPARE(platform::ConfirmYesCancel(QStringLiteral("Вы действительно?")), result);
    QVERIFY(answerer.unexpected().isEmpty());
    if (closeInstead)
        return;
    const testsupport::SeenBox box = answerer.messageBoxes().first();
    QCOMPARE(box.title, QStringLiteral("Confirm"));
    QCOMPARE(box.icon, QMessageBox::Question);
    QStringList buttons = box.buttons;
    // The order of the buttons in a Qt message box depends on the platform's dialog layout, so the
    // labels are sorted before they are compared. The & sign sorts before letters, which puts
    // "&Yes" ahead of "Cancel".
    buttons.sort();
    QCOMPARE(buttons, (QStringList {QStringLiteral("&Yes"), QStringLiteral("Cancel")}));
    // Enter presses the default button and Escape the escape button, so the keyboard alone can
    // confirm or cancel.
    QCOMPARE(box.defaultButton, QStringLiteral("&Yes"));
    QCOMPARE(box.escapeButton, QStringLiteral("Cancel"));
}

// The rows fix the rule: a message that ends in a letter of either alphabet or in a digit gets a
// full stop. One that ends in a full stop, an exclamation mark or a closing bracket stays as it
// is, and an empty message stays empty.
void MessageBoxesTest::errorBoxFullStopRule_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "'x' is not a valid integer value"
                            << "'x' is not a valid integer value.";
    QTest::newRow("cyrillic letter") << "Ошибка"
                                     << "Ошибка.";
    QTest::newRow("full stop") << "Done."
                               << "Done.";
    QTest::newRow("exclamation") << "Stop!"
                                 << "Stop!";
    QTest::newRow("closing bracket") << "(a)"
                                     << "(a)";
    QTest::newRow("digit") << "Code 5"
                           << "Code 5.";
    QTest::newRow("empty") << ""
                           << "";
}

void MessageBoxesTest::errorBoxFullStopRule()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(platform::errorBoxText(message), shown);
}

void MessageBoxesTest::errorBoxLooksLikeAnError()
{
    ModalAnswerer answerer;
    answerer.pressInMessageBox(QStringLiteral("OK"));
    platform::ShowErrorBox(QStringLiteral("'12 грн' is not a valid integer value"));
    QVERIFY(answerer.unexpected().isEmpty());
    const testsupport::SeenBox box = answerer.messageBoxes().first();
    QCOMPARE(box.title, QStringLiteral("Tolvik"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    // The box applies the same rule as errorBoxText(): the message ends in the letter e, so a full
    // stop is added.
    QCOMPARE(box.text, QStringLiteral("'12 грн' is not a valid integer value."));
    QCOMPARE(box.buttons, QStringList {QStringLiteral("OK")});
}

TOLVIK_TEST_CLASS(MessageBoxesTest)
#include "test_MessageBoxes.moc"
