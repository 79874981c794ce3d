// A command whose output cannot be written (a full disk, a reader gone) ends with status 2
// and says so, whatever it found: a report nobody got is not an answer.
#include "TestMain.h"
#include "TestSupport.h"
#include "ToolFixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace toolfixtures;

class LostOutputTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!QFileInfo(QStringLiteral("/dev/full")).isWritable())
            QSKIP("no /dev/full to write to");
    }

    void fullDiskIsStatusTwo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const QString lost = QStringLiteral("Не удалось вывести результат: на диске нет места");
        QTest::newRow("check, nothing found") << QStringList {QStringLiteral("check")} << lost;
        QTest::newRow("check, something found")
            << QStringList {QStringLiteral("check"), QStringLiteral("odd.dat")} << lost;
        QTest::newRow("export") << QStringList {QStringLiteral("export")}
                                << QStringLiteral("Не удалось вывести таблицу: на диске нет места");
        QTest::newRow("backup") << QStringList {QStringLiteral("backup"), QStringLiteral("--to"),
                                                QStringLiteral("copies")}
                                << lost;
        QTest::newRow("restore") << QStringList {QStringLiteral("restore"),
                                                 QStringLiteral("copy.dat")}
                                 << lost;
        QTest::newRow("help") << QStringList {QStringLiteral("--help")} << lost;
    }

    void fullDiskIsStatusTwo()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        testsupport::WorkingFolder folder;
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"),
                                       registerOf({ticket(QStringLiteral("1"))}, 2)));
        QVERIFY(testsupport::writeFile(QStringLiteral("odd.dat"),
                                       registerOf({ticket(QStringLiteral("1"))}, 2) + "tail"));
        QVERIFY(testsupport::writeFile(QStringLiteral("copy.dat"),
                                       registerOf({ticket(QStringLiteral("2"))}, 3)));
        const ToolRun run = runTool(arguments, QString(), QStringLiteral("/dev/full"));
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.errText(), QStringLiteral("tolvik-register: ") + message + u'\n');
    }
};

TOLVIK_TEST_CLASS(LostOutputTest)
#include "test_LostOutput.moc"
