// The summary's verdict, which decides the benchmark's exit status: the figures it judges
// are the medians of repeated runs, and one missed target makes the run fail.
#include "CollectingReporter.h"
#include "Summary.h"
#include "TestMain.h"

#include <QTest>

#include <sstream>

namespace {

// Feeds made-up benchmark runs through CollectingReporter into printSummary and checks the verdict
// three ways: the returned flag, the reporter's failure flag and the last line of the printed
// text. RunFigure is the short form of a run used in the data table, and makeRun turns it into the
// library's own Run. The runs are judged against the single comparison registered below, so the
// names "Op" and "Op/floor" have to match it.
struct RunFigure
{
    std::string benchmark;
    double seconds = 0;
    bool median = false; // the median of the repetitions before it
    bool failed = false;
};

benchmark::BenchmarkReporter::Run makeRun(const RunFigure &figure)
{
    benchmark::BenchmarkReporter::Run run;
    run.run_name.function_name = figure.benchmark;
    run.time_unit = benchmark::kSecond;
    run.iterations = 1;
    // The library divides accumulated time by iterations; with one iteration and seconds as the
    // unit, the figure comes out unchanged.
    run.real_accumulated_time = figure.seconds;
    if (figure.median) {
        // Without this the run would count as one more plain repetition, not as the median of
        // those before it.
        run.run_type = benchmark::BenchmarkReporter::Run::RT_Aggregate;
        run.aggregate_name = "median";
    }
    if (figure.failed) {
        run.error_occurred = true;
        run.error_message = "failed";
    }
    return run;
}

// CollectingReporter needs a reporter to wrap; this one prints nothing, so the test output stays
// free of benchmark tables.
class SilentReporter : public benchmark::BenchmarkReporter
{
public:
    bool ReportContext(const Context &) override { return true; }
    void ReportRuns(const std::vector<Run> &) override { }
};

// The one comparison of this program: "Op" within 1.5 times "Op/floor".
const bench::AddComparisons comparisons({
    {"Op", bench::timeOf("Op"), bench::timeOf("Op/floor", "floor"), bench::Unit::Seconds,
     bench::Target::TimesFloor, 1.5},
});

} // namespace

Q_DECLARE_METATYPE(std::vector<RunFigure>)

class SummaryTest : public QObject
{
    Q_OBJECT
private slots:
    void verdict_data();
    void verdict();
};

void SummaryTest::verdict_data()
{
    QTest::addColumn<std::vector<RunFigure>>("runs");
    QTest::addColumn<bool>("allMet");
    QTest::addColumn<bool>("anyFailed");
    QTest::addColumn<QString>("result"); // the summary row's last column
    using Runs = std::vector<RunFigure>;
    QTest::newRow("met") << Runs {{"Op/floor", 1.0}, {"Op", 1.4}} << true << false << "met";
    QTest::newRow("missed") << Runs {{"Op/floor", 1.0}, {"Op", 1.6}} << false << false << "MISSED";
    // The last plain repetition, 1.0, would meet the limit of 1.5; the median of 2.0 does not.
    QTest::newRow("missed by the median, not the last repetition")
        << Runs {{"Op/floor", 1.0}, {"Op", 2.0}, {"Op", 1.0}, {"Op", 2.0, true}} << false << false
        << "MISSED";
    // The slow 9.0 must not count, neither by itself nor through a mean, which would be 5.1.
    QTest::newRow("met by the median, one repetition slow")
        << Runs {{"Op/floor", 1.0}, {"Op", 9.0}, {"Op", 1.2}, {"Op", 1.2, true}} << true << false
        << "met";
    // Without a floor there is nothing to judge, so 9.0 is not a miss and allMet stays true. The
    // failure shows through anyFailed instead.
    QTest::newRow("floor failed") << Runs {{"Op/floor", 1.0, false, true}, {"Op", 9.0}} << true
                                  << true << "not run";
}

void SummaryTest::verdict()
{
    QFETCH(std::vector<RunFigure>, runs);
    QFETCH(bool, allMet);
    QFETCH(bool, anyFailed);
    QFETCH(QString, result);
    SilentReporter display;
    bench::CollectingReporter results(display);
    for (const RunFigure &figure : runs)
        results.ReportRuns({makeRun(figure)});
    std::ostringstream out;
    QCOMPARE(bench::printSummary(out, results, {}), allMet);
    QCOMPARE(results.anyFailed(), anyFailed);
    // Dropping empty parts removes the piece after the final newline, so last() is the
    // comparison's own row.
    const QStringList lines = QString::fromStdString(out.str()).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.last().startsWith(u"Op ") && lines.last().trimmed().endsWith(result),
             qPrintable(lines.last()));
}

TOLVIK_TEST_CLASS(SummaryTest)
#include "test_Summary.moc"
