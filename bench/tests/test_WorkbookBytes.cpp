// The workbook of the made-up registers, byte for byte: a change to how it is written (in
// memory or into the file as it is made, in one read of the register or two) must not change
// a byte of it. The digests are those of the workbooks as they were written before.
#include "RegisterGenerator.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "register/RegisterFile.h"
#include "register/TicketColumns.h"
#include "tools/XlsxExport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTest>

#include <cstdlib>
#include <ctime>

class WorkbookBytesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The workbook's own time is in UTC, its entries' in local time: one zone for all.
        qputenv("TZ", "UTC");
        tzset();
    }

    void sameBytes_data()
    {
        QTest::addColumn<int>("tickets");
        QTest::addColumn<bool>("noneHandedBack");
        QTest::addColumn<QByteArray>("sha256");
        QTest::newRow("empty")
            << 0 << false
            << QByteArray("18ab8e0f4444fa860f0cd604b11609c2b2a9a9d6fb7df1fc29d6c60d2e06f7da");
        QTest::newRow("1")
            << 1 << false
            << QByteArray("f129f24c1bdc819e06e9bf089b795bd8ea2f5256ff7ec9a28806bebb7cc7fcc4");
        QTest::newRow("7")
            << 7 << false
            << QByteArray("21155854a0c2e2df2244bc76deae62dc0cd605063c9da3cf77d4b0fb0828078e");
        QTest::newRow("300")
            << 300 << false
            << QByteArray("f073fd70c66d92e4c71a9af70e1190c8839f500be68b9214dad1322c5616d1c9");
        QTest::newRow("5000")
            << 5000 << false
            << QByteArray("2b0b70f909198f106ce24e498c1813d009c5827feb42a535215ca5ea4ae65b7f");
        QTest::newRow("5000, none handed back")
            << 5000 << true
            << QByteArray("517df1e6b12cacb14f8e6ef472986512b153b79a5ca68a4b64beb1572fdc8828");
        QTest::newRow("full")
            << tickets::kMaxTickets << false
            << QByteArray("d39a35be600897e24166b1b4eddfaa1867fa95e21739a9609bec97ac9bf98b60");
    }

    void sameBytes()
    {
        QFETCH(int, tickets);
        QFETCH(bool, noneHandedBack);
        QFETCH(QByteArray, sha256);
        testsupport::WorkingFolder folder;
        tickets::TicketContents made;
        benchdata::RegisterGenerator().fill(made, tickets);
        if (noneHandedBack) {
            for (int row = 1; row <= tickets; ++row)
                made.table.setCell(tickets::colReturnDate, row, QString());
        }
        const QString file = folder.file(QStringLiteral("base.dat"));
        QVERIFY(tickets::RegisterFile(file).save(made.table, made.vars));
        QString error;
        const QString book = folder.file(QStringLiteral("t.xlsx"));
        QVERIFY2(
            tools::exportXlsx(file, book, QDateTime(QDate(2027, 1, 2), QTime(12, 0, 0)), &error),
            qPrintable(error));
        QFile written(book);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray digest
            = QCryptographicHash::hash(written.readAll(), QCryptographicHash::Sha256).toHex();
        QCOMPARE(digest, sha256);
    }
};

TOLVIK_TEST_CLASS(WorkbookBytesTest)
#include "test_WorkbookBytes.moc"
