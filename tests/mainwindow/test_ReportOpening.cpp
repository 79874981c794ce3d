// Opening the period report from the main window's menu: the month and year presets.
#include "Clock.h"
#include "FixedClock.h"
#include "ProgramWindows.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "Unit1.h"
#include "Unit4.h"

#include <QComboBox>
#include <QTest>
#include <QTimer>

using testsupport::ModalAnswerer;

namespace {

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

    QTest::newRow("before the first tick") << QDate(2009, 3, 5) << false << "--"
                                           << "";
    QTest::newRow("March 2009") << QDate(2009, 3, 5) << true << "03"
                                << "2009";
    QTest::newRow("December of the last listed year") << QDate(2020, 12, 31) << true << "12"
                                                      << "2020";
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

    testsupport::WorkingFolder folder;
    QVERIFY(testsupport::writeFile(folder.file(QStringLiteral("base.dat")), QByteArray()));
    const testsupport::FixedClock clock(QDateTime(today, QTime(10, 30)));
    ProgramWindows windows(clock);
    // The clock ticks only when the test says so.
    windows.Form1->findChild<QTimer *>(QStringLiteral("Timer1"))->stop();
    if (ticked)
        windows.Form1->Timer1Timer();
    windows.Form1->show();

    // The day chosen at one opening is still there at the next; month and year are preset.
    const auto openByF1 = [&](const QString &dayToChoose, SeenFields &seen) {
        ModalAnswerer answerer;
        answerer.handleWith([&](QWidget *shown) {
            QCOMPARE(shown, static_cast<QWidget *>(windows.Form4));
            auto *day = shown->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
            auto *monthField = shown->findChild<QComboBox *>(QStringLiteral("ComboBox2"));
            auto *yearField = shown->findChild<QComboBox *>(QStringLiteral("ComboBox3"));
            seen = {day->currentText(), monthField->currentText(), yearField->currentText()};
            day->setCurrentText(dayToChoose);
            monthField->setCurrentText(QStringLiteral("11"));
            yearField->setCurrentText(QStringLiteral("2015"));
            ModalAnswerer::clickLater(shown->findChild<QObject *>(QStringLiteral("Button2")));
        });
        // F1 is a shortcut of the main window, which must be the active window for it.
        windows.Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(windows.Form1.get()));
        QTest::keyClick(windows.Form1.get(), Qt::Key_F1);
        QCOMPARE(answerer.unexpected(), QStringList());
        QVERIFY(answerer.allAnswered());
    };

    SeenFields first, second;
    openByF1(QStringLiteral("07"), first);
    QCOMPARE(first.day, QStringLiteral("--"));
    QCOMPARE(first.month, month);
    QCOMPARE(first.year, year);
    openByF1(QStringLiteral("--"), second);
    QCOMPARE(second.day, QStringLiteral("07"));
    QCOMPARE(second.month, month);
    QCOMPARE(second.year, year);

    windows.Form1->close();
}

TOLVIK_TEST_CLASS(ReportOpeningTest)
#include "test_ReportOpening.moc"
