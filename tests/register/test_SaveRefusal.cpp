// When saves are refused, over sequences of opens and saves, as both platforms' register
// files follow it: an open that failed on its way refuses saves only while the table may
// lack tickets of the file.
#include "TestMain.h"
#include "register/SaveRefusal.h"

#include <QTest>

using tickets::SaveRefusal;

class SaveRefusalTest : public QObject
{
    Q_OBJECT

private slots:
    void refusedAfter_data()
    {
        // Each step: "f" an open that failed before reading, "r" one that failed while
        // reading, "o" a complete open (or a missing file), "s" a successful save.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("refused");
        QTest::newRow("nothing yet") << "" << false;
        QTest::newRow("first open failed before reading") << "f" << true;
        QTest::newRow("first open failed while reading") << "r" << true;
        QTest::newRow("first open complete") << "o" << false;
        QTest::newRow("later open failed before reading") << "of" << false;
        QTest::newRow("later open failed while reading") << "or" << true;
        QTest::newRow("failed first, later before reading too") << "ff" << true;
        QTest::newRow("failed first, then complete") << "fo" << false;
        QTest::newRow("failed while reading, then a save") << "ors" << false;
        QTest::newRow("saved, then failed before reading") << "osf" << false;
    }

    void refusedAfter()
    {
        QFETCH(QString, steps);
        QFETCH(bool, refused);
        SaveRefusal refusal;
        for (const QChar step : steps) {
            if (step == u's') {
                refusal.inStep();
                continue;
            }
            refusal.opening();
            if (step == u'o')
                refusal.inStep();
            else
                refusal.openFailed(step == u'r');
        }
        QCOMPARE(refusal.refused(), refused);
    }
};

TOLVIK_TEST_CLASS(SaveRefusalTest)
#include "test_SaveRefusal.moc"
