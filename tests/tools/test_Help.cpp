// The help names every command, option and exit status; without a command the program
// shows it as an error.
#include "TestMain.h"
#include "ToolFixtures.h"

#include <QTest>

using namespace toolfixtures;

class HelpTest : public QObject
{
    Q_OBJECT

private slots:
    void helpListsEverything_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("--help") << QStringList {QStringLiteral("--help")};
        QTest::newRow("-h") << QStringList {QStringLiteral("-h")};
        QTest::newRow("after a command")
            << QStringList {QStringLiteral("backup"), QStringLiteral("--help")};
    }

    void helpListsEverything()
    {
        QFETCH(QStringList, arguments);
        const ToolRun run = runTool(arguments);
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.err.isEmpty());
        const QString help = QString::fromUtf8(run.out);
        for (const char *usage :
             {"tolvik-register export [ФАЙЛ] [--output ВЫХОД]",
              "tolvik-register export [ФАЙЛ] --output ВЫХОД.xlsx", "tolvik-register check [ФАЙЛ]",
              "tolvik-register backup [ФАЙЛ] --to ПАПКА [--keep N]",
              "tolvik-register restore [--force] КОПИЯ [ФАЙЛ]", "tolvik-register --help", "\n  0  ",
              "\n  1  ", "\n  2  "})
            QVERIFY2(help.contains(QString::fromUtf8(usage)), usage);
    }

    void noCommandIsAnError()
    {
        const ToolRun run = runTool({});
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.out.isEmpty());
        QVERIFY(run.errText().contains(QStringLiteral("tolvik-register backup")));
    }
};

TOLVIK_TEST_CLASS(HelpTest)
#include "test_Help.moc"
