// Texts longer than a line edit's usual limit of 32767 characters: no field of the program
// cuts them, neither when they are pasted nor when a dialog shows a long text and writes it back.
#include "ProgramUnderTest.h"
#include "TestMain.h"
#include "mainwindow/Unit1.h"
#include "register/TicketColumns.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>

using windowtests::ProgramUnderTest;

namespace {

constexpr int kLongText = 40000;

QString longText(const QString &piece = QStringLiteral("Кузнецов Александр Вячеславович; "))
{
    QString text;
    text.reserve(kLongText + piece.size());
    while (text.size() < kLongText)
        text += piece;
    return text.left(kLongText);
}

// The digit fields of the new-ticket dialog take digits only.
QString longTextFor(const QLineEdit &field)
{
    return field.validator() ? longText(QStringLiteral("0123456789")) : longText();
}

enum class Shown { FaultCell, ReceiptFirm };

} // namespace

class LongFieldsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyFieldTakesALongPaste_data();
    void everyFieldTakesALongPaste();
    void unchangedOkKeepsALongText_data();
    void unchangedOkKeepsALongText();

private:
    std::unique_ptr<ProgramUnderTest> m_program;
};

void LongFieldsTest::init()
{
    m_program = std::make_unique<ProgramUnderTest>();
    QVERIFY(m_program->start());
}

void LongFieldsTest::cleanup()
{
    m_program.reset();
    QCOMPARE(testsupport::visibleTopLevelWindows(), QStringList());
}

void LongFieldsTest::everyFieldTakesALongPaste_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("fields");

    QTest::newRow("main window") << "Form1" << 2; // the search text and the field list
    QTest::newRow("new ticket") << "Form2" << 8;
    QTest::newRow("edit ticket") << "Form3" << 8;
    QTest::newRow("period report") << "Form4" << 3;
    QTest::newRow("receipt settings") << "Form7" << 3;
}

void LongFieldsTest::everyFieldTakesALongPaste()
{
    QFETCH(QString, window);
    QFETCH(int, fields);
    QStringList cut;
    int pasted = 0;
    QVERIFY(m_program->whileOpen(window, [&](QWidget &w) {
        for (QLineEdit *field : w.findChildren<QLineEdit *>()) {
            if (field->window() != &w)
                continue;
            // Only the paste counts here, not what the window does on a change of the text.
            const QSignalBlocker quiet(field);
            const QString before = field->text();
            field->clear();
            QGuiApplication::clipboard()->setText(longTextFor(*field));
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
            ++pasted;
            if (field->text().size() != kLongText)
                cut << QStringLiteral("%1: %2").arg(field->objectName()).arg(field->text().size());
            field->setText(before);
        }
    }));
    QCOMPARE(pasted, fields);
    QCOMPARE(cut, QStringList());
}

void LongFieldsTest::unchangedOkKeepsALongText_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<Shown>("shown");

    QTest::newRow("edit ticket") << "Form3" << Shown::FaultCell;
    QTest::newRow("receipt settings") << "Form7" << Shown::ReceiptFirm;
}

void LongFieldsTest::unchangedOkKeepsALongText()
{
    QFETCH(QString, window);
    QFETCH(Shown, shown);
    mainwindow::TForm1 &form = m_program->mainWindow();
    // The table and the variables hold texts of any length; only the file keeps 50 characters.
    if (shown == Shown::FaultCell)
        form.table().setCell(tickets::colFault, 1, longText());
    else
        form.vars().ReceiptFirm = longText();

    QVERIFY(m_program->whileOpen(window, [](QWidget &w) {
        QTest::mouseClick(w.findChild<QPushButton *>("BitBtn1"), Qt::LeftButton);
    }));
    const QString after = shown == Shown::FaultCell ? form.table().cell(tickets::colFault, 1)
                                                    : form.vars().ReceiptFirm;
    QCOMPARE(after.size(), kLongText);
    QCOMPARE(after, longText());
}

TOLVIK_TEST_CLASS(LongFieldsTest)
#include "test_LongFields.moc"
