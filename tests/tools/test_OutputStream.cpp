// The output stream in the process itself, on every system: a file that had the name keeps
// its old bytes until commit(), a stream not committed leaves nothing of its own behind, a
// rewritable stream takes bytes again at an offset, and a refused output takes no writes.
#include "TestMain.h"
#include "TestSupport.h"
#include "tools/OutputStream.h"

#include <QDir>
#include <QFile>
#include <QTest>

// Drives tools::OutputStream through open(), write() or writeAt(), and commit(), then reads the
// folder back with plain Qt calls, so the stream's own answers are checked against what is on
// disk. The tests use a WorkingFolder and names relative to it, which is why a listing of the
// current folder shows what the stream left there. Two tests take their rows from the _data()
// method of the same name.
class OutputStreamTest : public QObject
{
    Q_OBJECT

private slots:
    void oldBytesUntilCommit_data()
    {
        QTest::addColumn<bool>("existed");
        QTest::addColumn<bool>("committed");
        QTest::newRow("new file, committed") << false << true;
        QTest::newRow("new file, not committed") << false << false;
        QTest::newRow("file replaced, committed") << true << true;
        QTest::newRow("file replaced, not committed") << true << false;
    }
    void oldBytesUntilCommit()
    {
        QFETCH(bool, existed);
        QFETCH(bool, committed);
        testsupport::WorkingFolder folder;
        const QString name = QStringLiteral("выгрузка.csv");
        if (existed)
            QVERIFY(testsupport::writeFile(name, "old table"));
        {
            // The inner block ends the stream's life before the folder is listed. In the
            // uncommitted rows the destructor is the last chance to clear away unfinished output.
            tools::OutputStream output(name);
            QVERIFY2(output.open(), qPrintable(output.error()));
            QVERIFY(output.write("new "));
            QVERIFY(output.write("table"));
            // Nothing is seen under the name before commit().
            QCOMPARE(QFile::exists(name), existed);
            if (existed)
                QCOMPARE(testsupport::readFile(name), QByteArray("old table"));
            if (committed)
                QVERIFY2(output.commit(), qPrintable(output.error()));
        }
        // Hidden and System widen the listing, so a leftover temporary file with a dot name would
        // fail the comparison too.
        const QStringList left = QDir().entryList(QDir::Files | QDir::Hidden | QDir::System);
        if (committed || existed) {
            QCOMPARE(left, QStringList {name});
            QCOMPARE(testsupport::readFile(name),
                     committed ? QByteArray("new table") : QByteArray("old table"));
        } else {
            QCOMPARE(left, QStringList {});
        }
    }

    // A header completed once what follows it is known, as the workbook's zip writes it.
    void rewritableFileTakesBytesAgain()
    {
        testsupport::WorkingFolder folder;
        tools::OutputStream output(QStringLiteral("out.xlsx"));
        QVERIFY2(output.open(), qPrintable(output.error()));
        QVERIFY(output.rewritable());
        QVERIFY(output.write("....-body"));
        QVERIFY(output.writeAt(0, "HEAD"));
        // writeAt() must not move the place where write() goes on. The body ends at byte 9, so
        // "-end" lands there; continuing at byte 4, after "HEAD", would give "HEAD-endy".
        QVERIFY(output.write("-end"));
        QVERIFY2(output.commit(), qPrintable(output.error()));
        QCOMPARE(testsupport::readFile(QStringLiteral("out.xlsx")), QByteArray("HEAD-body-end"));
    }

    void refusedOutputTakesNoWrites_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::newRow("folder") << QStringLiteral("copies")
                                << QStringLiteral("Не удалось записать «copies»: это папка");
        QTest::newRow("missing folder")
            << QStringLiteral("gone/out.csv")
            << QStringLiteral("Не удалось записать «gone/out.csv»: нет такого файла или папки");
    }
    void refusedOutputTakesNoWrites()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        testsupport::WorkingFolder folder;
        // Made for both rows: one row uses it as the output path, and the final listing expects it
        // in either case.
        QVERIFY(QDir().mkdir(QStringLiteral("copies")));
        tools::OutputStream output(path);
        QVERIFY(!output.open());
        QCOMPARE(output.error(), message);
        QVERIFY(!output.rewritable());
        QVERIFY(!output.write("table"));
        QVERIFY(!output.writeAt(0, "t"));
        QVERIFY(!output.commit());
        QCOMPARE(
            QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
            QStringList {QStringLiteral("copies")});
        // The listing above does not look inside the folder, so a temporary file made within it
        // would show only here.
        QCOMPARE(QDir(QStringLiteral("copies")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList {});
    }
};

TOLVIK_TEST_CLASS(OutputStreamTest)
#include "test_OutputStream.moc"
