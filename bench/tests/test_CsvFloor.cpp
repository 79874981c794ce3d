// The CSV export's floor in the benchmarks is fair only while it writes what the export
// writes: both run on one made-up register with the cells that quoting and the formula guard
// are for, and their outputs are compared byte for byte.
#include "RegisterGenerator.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "register/RegisterFile.h"
#include "register/TicketColumns.h"

#include <QProcess>
#include <QTest>

namespace {

QByteArray outputOf(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

} // namespace

class CsvFloorTest : public QObject
{
    Q_OBJECT
private slots:
    void floorWritesTheExportsBytes()
    {
        testsupport::WorkingFolder folder;
        tickets::TicketContents made;
        benchdata::RegisterGenerator().fill(made, 2000);
        const QStringList odd = {QStringLiteral("a;b\"c"),
                                 QStringLiteral("\0=2+2"),
                                 QStringLiteral("\t=x"),
                                 QStringLiteral("+7 912 345"),
                                 QStringLiteral("-"),
                                 QStringLiteral("-2+3"),
                                 QStringLiteral("@SUM(1)"),
                                 QStringLiteral("строка\r\nдве"),
                                 QStringLiteral("\x01\x02-1+1"),
                                 QStringLiteral("№ «Ё» €")};
        for (int i = 0; i < odd.size(); ++i)
            made.table.setCell(tickets::colClientName, i + 1, odd[i]);
        const QString file = folder.file(QStringLiteral("base.dat"));
        QVERIFY(tickets::RegisterFile(file).save(made.table, made.vars));
        const QByteArray exported
            = outputOf(QStringLiteral(TOLVIK_REGISTER_PROGRAM), {QStringLiteral("export"), file});
        QVERIFY(exported.size() > 2000 * 60);
        QCOMPARE(outputOf(QStringLiteral(TOLVIK_CSV_FLOOR_PATH), {file}), exported);
    }
};

TOLVIK_TEST_CLASS(CsvFloorTest)
#include "test_CsvFloor.moc"
