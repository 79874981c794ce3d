// The workbook of the made-up registers, byte for byte: a change to how it is written (in
// memory or into the file as it is made, in one read of the register or two) must not change
// a byte of it. The digests were those of the workbooks written in memory, and changed once
// since, on purpose: ticket numbers became number cells.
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
            << QByteArray("a4b0a22bc41a90a9b4636a212d1f7f4a444aaf0800f18fdb71e92b07df1c5594");
        QTest::newRow("7")
            << 7 << false
            << QByteArray("1ab925c813e166316273b60fa47f0e524c63bba0a49e4f006528bb87a9f20be7");
        QTest::newRow("300")
            << 300 << false
            << QByteArray("f7ec115679d167e1f7fcd8f9d79bc949a7f2be734a899c0e86e3397da29ccd43");
        QTest::newRow("5000")
            << 5000 << false
            << QByteArray("521e21cd58b05a1c6eb208c84210f2ea48f8b4240feedba71471cd6655d813a6");
        QTest::newRow("5000, none handed back")
            << 5000 << true
            << QByteArray("087809e231633035e837c5988953bffdc0d996f508cacd9f8ad5ae07afc16ec3");
        QTest::newRow("full")
            << tickets::kMaxTickets << false
            << QByteArray("ed6a7f0bb3fc13c1e641769e7448c650d38d3dc48807b59e66b0fbef15a19256");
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
