// Which statuses of the printing service, at the end of a job's document, give a job.
#include "TestMain.h"
#include "receipts/PrintJobSubmission.h"

#include <QTest>

// Checks the rule that decides from a final status whether a job was accepted: 0x0000 to 0x01FF
// count as accepted, and the higher and negative values tested do not. The _data method supplies
// the rows, and jobAccepted runs once for each.
class PrintJobStatusTest : public QObject
{
    Q_OBJECT
private slots:
    void jobAccepted_data();
    void jobAccepted();
};

void PrintJobStatusTest::jobAccepted_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("successful-ok") << 0x0000 << true;
    QTest::newRow("successful-ok-ignored-or-substituted-attributes") << 0x0001 << true;
    QTest::newRow("last of the successful range") << 0x01FF << true;
    // One above the last accepted value, so this pair of rows fixes the upper edge exactly.
    QTest::newRow("redirection-other-site") << 0x0200 << false;
    QTest::newRow("0x0300") << 0x0300 << false;
    QTest::newRow("client-error-bad-request") << 0x0400 << false;
    QTest::newRow("client-error-document-format-not-supported") << 0x040A << false;
    QTest::newRow("server-error-internal-error") << 0x0500 << false;
    QTest::newRow("server-error-not-accepting-jobs") << 0x0506 << false;
    QTest::newRow("the library's own authentication failure") << 0x1000 << false;
    // A bare comparison with the upper edge would accept -1; this row demands a lower bound as
    // well.
    QTest::newRow("the library's invalid status") << -1 << false;
}

void PrintJobStatusTest::jobAccepted()
{
    QFETCH(int, status);
    QFETCH(bool, accepted);
    QCOMPARE(receipts::jobAccepted(status), accepted);
}

TOLVIK_TEST_CLASS(PrintJobStatusTest)
#include "test_PrintJobStatus.moc"
