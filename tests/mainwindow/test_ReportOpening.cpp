// Opening the period report from the main window's menu: the month and year presets.
#include "MainWindowHarness.h"
#include "TestMain.h"
#include "reports/Unit4.h"

#include <QComboBox>
#include <QTest>

using testsupport::ModalAnswerer;

namespace {

// Opens the report dialog twice with F1 and compares what its day, month and year lists show at
// each opening. The handler running inside the modal dialog copies the three texts into a
// SeenFields before changing them, so the comparisons are made after the dialog has closed. Each
// data row fixes the clock, decides whether the form's timer handler runs once, and names the
// month and year expected as presets.
struct SeenFields
{
    QString day, month, year;
};

} // namespace

class ReportOpeningTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void presets_data();
    void presets();
};

void ReportOpeningTest::cleanup()
{
    QCOMPARE(testsupport::visibleTopLevelWindows(), QStringList());
}

void ReportOpeningTest::presets_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("year");

    // Without a tick the form has no current date yet, so the month comes up as "--" and the year
    // empty.
    QTest::newRow("before the first tick") << QDate(2009, 3, 5) << false << "--"
                                           << "";
    QTest::newRow("March 2009") << QDate(2009, 3, 5) << true << "03"
                                << "2009";
    QTest::newRow("December of the last listed year") << QDate(2020, 12, 31) << true << "12"
                                                      << "2020";
    // A year missing from the list leaves the year empty while the month is still preset.
    QTest::newRow("after the listed years") << QDate(2021, 6, 15) << true << "06"
                                            << "";
    QTest::newRow("before the listed years") << QDate(2007, 1, 10) << true << "01"
                                             << "";
}

void ReportOpeningTest::presets()
{
    QFETCH(QDate, today);
    QFETCH(bool, ticked);
    QFETCH(QString, month);
    QFETCH(QString, year);

    testsupport::MainWindowHarness app;
    // An empty register keeps start-up from reporting a missing file, which would need an answer.
    QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), QByteArray()));
    app.clock.set(QDateTime(today, QTime(10, 30)));
    app.createWindows();
    // The clock ticks only when the test says so.
    app.stopClock();
    // Calling the handler directly gives exactly one tick with the clock set above.
    if (ticked)
        app.form->Timer1Timer();
    QVERIFY(app.showMainWindow());
    const mainwindow::TForm1::Dialogs &windows = app.form->dialogs();

    // The day chosen at one opening is still there at the next; month and year are preset.
    const auto openByF1 = [&](const QString &dayToChoose, SeenFields &seen) {
        app.answerer.handleWith([&](QWidget *shown) {
            QCOMPARE(shown, static_cast<QWidget *>(windows.Form4));
            auto *day = shown->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
            auto *monthField = shown->findChild<QComboBox *>(QStringLiteral("ComboBox2"));
            auto *yearField = shown->findChild<QComboBox *>(QStringLiteral("ComboBox3"));
            seen = {day->currentText(), monthField->currentText(), yearField->currentText()};
            day->setCurrentText(dayToChoose);
            // No data row expects 11 or 2015, so if these choices survived to the second opening,
            // the comparisons would fail.
            monthField->setCurrentText(QStringLiteral("11"));
            yearField->setCurrentText(QStringLiteral("2015"));
            ModalAnswerer::clickLater(shown->findChild<QObject *>(QStringLiteral("Button2")));
        });
        // F1 is a shortcut of the main window, which must be the active window for it.
        QVERIFY(app.activate());
        QTest::keyClick(app.form, Qt::Key_F1);
        TOLVIK_VERIFY_ALL_ANSWERED(app.answerer);
    };

    SeenFields first, second;
    openByF1(QStringLiteral("07"), first);
    QCOMPARE(first.day, QStringLiteral("--"));
    QCOMPARE(first.month, month);
    QCOMPARE(first.year, year);
    // The second opening must show the "07" chosen in the first; its own choice is not looked at
    // again.
    openByF1(QStringLiteral("--"), second);
    QCOMPARE(second.day, QStringLiteral("07"));
    QCOMPARE(second.month, month);
    QCOMPARE(second.year, year);

    app.form->close();
}

TOLVIK_TEST_CLASS(ReportOpeningTest)
#include "test_ReportOpening.moc"
