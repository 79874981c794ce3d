// The verdict on an operation beside its floor.
#include "Comparisons.h"
#include "TestMain.h"

#include <QTest>

// Runs bench::judge over a table of cases, one row per call of judge(), covering the four kinds of
// target. Each row gives a limit, a measured figure and a floor, and states whether the target
// counts as met.
class ComparisonsTest : public QObject
{
    Q_OBJECT
private slots:
    void judge_data();
    void judge();
};

// The data table keeps its columns as QVariants, so the enum has to be known to the meta-type
// system.
Q_DECLARE_METATYPE(bench::Target)

void ComparisonsTest::judge_data()
{
    using bench::Target;
    QTest::addColumn<Target>("target");
    QTest::addColumn<double>("limit");
    QTest::addColumn<double>("measured");
    QTest::addColumn<double>("floor");
    QTest::addColumn<bool>("met");
    QTest::newRow("no target") << Target::None << 0.0 << 9.0 << 1.0 << true;
    QTest::newRow("within the factor") << Target::TimesFloor << 1.5 << 1.4 << 1.0 << true;
    // The limit itself still counts as met: 1.5 * 2.0 is 3.0, which a double holds exactly.
    QTest::newRow("at the factor") << Target::TimesFloor << 1.5 << 3.0 << 2.0 << true;
    QTest::newRow("beyond the factor") << Target::TimesFloor << 1.5 << 3.1 << 2.0 << false;
    // The margin is judged on the difference: 0.35 - 0.1 = 0.25 stays within 0.3, while 0.45 - 0.1
    // = 0.35 in the next row does not.
    QTest::newRow("within the margin") << Target::AboveFloor << 0.3 << 0.35 << 0.1 << true;
    QTest::newRow("beyond the margin") << Target::AboveFloor << 0.3 << 0.45 << 0.1 << false;
    // An absolute limit ignores the floor: 0.0009 passes under 0.001 although the floor is 0.5.
    QTest::newRow("below the limit") << Target::Absolute << 0.001 << 0.0009 << 0.5 << true;
    QTest::newRow("above the limit") << Target::Absolute << 0.001 << 0.0011 << 0.0 << false;
}

void ComparisonsTest::judge()
{
    QFETCH(bench::Target, target);
    QFETCH(double, limit);
    QFETCH(double, measured);
    QFETCH(double, floor);
    QFETCH(bool, met);
    const bench::Comparison comparison {
        "operation", bench::timeOf("a"), bench::timeOf("b"), bench::Unit::Seconds, target, limit};
    const bench::Verdict verdict = bench::judge(comparison, measured, floor);
    QCOMPARE(verdict.met, met);
    QCOMPARE(verdict.hasTarget, target != bench::Target::None);
    QCOMPARE(verdict.difference, measured - floor);
    // A floor of zero, as in the last row, must give a ratio of 0 and not a division by zero.
    QCOMPARE(verdict.ratio, floor > 0 ? measured / floor : 0.0);
}

TOLVIK_TEST_CLASS(ComparisonsTest)
#include "test_Comparisons.moc"
