// The help names every command, option and exit status; without a command the program
// shows it as an error.
#include "TestMain.h"
#include "ToolFixtures.h"

#include <QFile>
#include <QTest>

using namespace toolfixtures;

// Runs the program and looks for fixed pieces of text in what it prints, so a reworded usage line
// or a renamed sheet fails here until the list is changed with it. Asking for help must end with
// status 0 and an empty error stream, while running with no arguments must do the opposite: status
// 2, nothing on standard output, the usage among the errors. The sheet check treats the help and
// the two manual pages as the same kind of text, gathered by its data function before the
// comparison starts.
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
        // The pieces are matched as plain substrings. The exit statuses carry a newline and two
        // spaces before the digit and two after it, so "\n  2  " is found at the start of an
        // indented line and not in a 2 elsewhere.
        for (const char *usage :
             {"tolvik-register export [ФАЙЛ] [--output ВЫХОД]",
              "tolvik-register export [ФАЙЛ] --output ВЫХОД.xlsx",
              "tolvik-register export [ФАЙЛ] --output ВЫХОД --format xlsx",
              "tolvik-register check [ФАЙЛ]", "tolvik-register backup [ФАЙЛ] --to ПАПКА [--keep N]",
              "tolvik-register restore [--force] КОПИЯ [ФАЙЛ]", "tolvik-register --help", "\n  0  ",
              "\n  1  ", "\n  2  "})
            QVERIFY2(help.contains(QString::fromUtf8(usage)), usage);
    }

    // The help and both manual pages name each sheet of the workbook and say what it holds.
    void workbookSheetsDescribed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("--help") << QString::fromUtf8(runTool({QStringLiteral("--help")}).out);
        for (const char *page : {"man1", "ru/man1"}) {
            QFile file(QStringLiteral(TOLVIK_MAN_FOLDER "/%1/tolvik-register.1").arg(page));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QTest::newRow(page) << QString::fromUtf8(file.readAll());
        }
    }

    void workbookSheetsDescribed()
    {
        QFETCH(QString, text);
        for (const char *sheet : {"Квитанции", "Настройка квитанции", "По месяцам", "В мастерской",
                                  "Клиенты", "Телефоны", "без даты", "№ 12: «abc»", "IMEI"})
            QVERIFY2(text.contains(QString::fromUtf8(sheet)), sheet);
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
