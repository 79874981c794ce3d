// The check of a register: what the program would skip, cut or refuse, record by record,
// its exit statuses, and that it writes nothing.
#include "TestMain.h"
#include "TestSupport.h"
#include "ToolFixtures.h"
#include "tools/RegisterCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace toolfixtures;

namespace {

QStringList withCells(QStringList fields, std::initializer_list<std::pair<int, QString>> cells)
{
    for (const auto &[column, text] : cells)
        fields[column] = text;
    return fields;
}

QStringList two(const QString &number)
{
    return ticket(number, QStringLiteral("Сидоров С.С."));
}

} // namespace

class RegisterCheckTest : public QObject
{
    Q_OBJECT

private slots:
    void brokenRegisters_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("damaged");

        const QStringList one = ticket(QStringLiteral("1"));
        QTest::newRow("clean") << registerOf({one, two(QStringLiteral("2"))}, 3)
                               << QStringList {QStringLiteral(
                                      "Записей: 2, квитанций: 2. Замечаний нет.")}
                               << false;
        QTest::newRow("empty file")
            << QByteArray()
            << QStringList {QStringLiteral("Записей: 0, квитанций: 0. Замечаний нет.")} << false;

        QByteArray longText = registerOf({one, two(QStringLiteral("2"))}, 3);
        longText[kRecord + 51 * 6] = char(51);
        longText[kRecord + 51 * 16] = char(255);
        QTest::newRow("length bytes above 50")
            << longText
            << QStringList {QStringLiteral("Запись 1: строка «Ф.И.О. мастера» не такая, как в "
                                           "последней записи; программа возьмёт строку "
                                           "последней записи"),
                            QStringLiteral("Запись 2: в поле «Неисправность» длина 51 больше 50, "
                                           "программа возьмёт первые 50 знаков"),
                            QStringLiteral("Запись 2: в поле «Ф.И.О. мастера» длина 255 больше "
                                           "50, программа возьмёт первые 50 знаков"),
                            QStringLiteral("Записей: 2, квитанций: 2. Замечаний: 3.")}
            << true;

        QTest::newRow("empty ticket number, partial record")
            << registerOf({one, ticket(QString()), two(QStringLiteral("2"))}, 3)
                + QByteArray(10, '\0')
            << QStringList {QStringLiteral("Запись 2: пустой номер квитанции, программа "
                                           "пропустит запись"),
                            QStringLiteral("Конец файла: 10 байт после последней целой записи, "
                                           "программа их не читает"),
                            QStringLiteral("Записей: 3, квитанций: 2. Замечаний: 2.")}
            << true;

        // Not one save: the first record has another counter and another firm line.
        QStringList otherFirm = one;
        otherFirm[15] = QStringLiteral("Другая фирма");
        QTest::newRow("records disagree")
            << recordbytes::record(otherFirm, 2)
                + registerOf({two(QStringLiteral("2")), two(QStringLiteral("3"))}, 4)
            << QStringList {QStringLiteral("Запись 1: счётчик квитанций 2, а в последней записи "
                                           "4; программа возьмёт 4"),
                            QStringLiteral("Запись 1: строка «Название и адрес Вашей фирмы» не "
                                           "такая, как в последней записи; программа возьмёт "
                                           "строку последней записи"),
                            QStringLiteral("Записей: 3, квитанций: 3. Замечаний: 2.")}
            << true;

        QTest::newRow("counter not above, duplicates")
            << registerOf({one, two(QStringLiteral("2")), one, two(QStringLiteral("2"))}, 2)
            << QStringList {QStringLiteral("Запись 2: номер квитанции 2 не меньше счётчика 2, "
                                           "новая квитанция может получить тот же номер"),
                            QStringLiteral("Запись 3: номер квитанции 1 уже есть в записи 1"),
                            QStringLiteral("Запись 4: номер квитанции 2 уже есть в записи 2"),
                            QStringLiteral("Запись 4: номер квитанции 2 не меньше счётчика 2, "
                                           "новая квитанция может получить тот же номер"),
                            QStringLiteral("Записей: 4, квитанций: 4. Замечаний: 4.")}
            << false;

        QTest::newRow("hand-back dates, costs and charges")
            << registerOf({withCells(one,
                                     {{9, QStringLiteral("5.3.2009")},
                                      {12, QStringLiteral("150 грн")},
                                      {13, QStringLiteral(" 300")}}),
                           withCells(two(QStringLiteral("2")),
                                     {{9, QStringLiteral("31.02.2009")},
                                      {12, QStringLiteral("$FF")},
                                      {13, QStringLiteral("300 ")}}),
                           withCells(two(QStringLiteral("3")),
                                     {{9, QStringLiteral("01.03.2009")},
                                      {12, QStringLiteral("-20")},
                                      {13, QStringLiteral("1.5")}})},
                          4)
            << QStringList {QStringLiteral("Запись 1: дата возврата «5.3.2009» не в виде "
                                           "ДД.ММ.ГГГГ, отчёт за период её не учтёт"),
                            QStringLiteral("Запись 1: себестоимость «150 грн» не целое число, "
                                           "отчёт за период остановится на ней"),
                            QStringLiteral("Запись 2: дата возврата «31.02.2009» не в виде "
                                           "ДД.ММ.ГГГГ, отчёт за период её не учтёт"),
                            QStringLiteral("Запись 2: цена «300 » не целое число, отчёт за "
                                           "период остановится на ней"),
                            QStringLiteral("Запись 3: цена «1.5» не целое число, отчёт за "
                                           "период остановится на ней"),
                            QStringLiteral("Записей: 3, квитанций: 3. Замечаний: 5.")}
            << false;
    }

    void brokenRegisters()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QFETCH(bool, damaged);
        const tools::CheckReport report = tools::checkRegister(bytes);
        QCOMPARE(report.lines(), lines);
        QCOMPARE(report.damaged(), damaged);

        // The program prints the same lines and says by its status whether it found anything.
        testsupport::WorkingFolder folder;
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), bytes));
        const ToolRun run = runTool({QStringLiteral("check")});
        QCOMPARE(run.exitCode, report.clean() ? 0 : 1);
        QCOMPARE(QString::fromUtf8(run.out), lines.join(u'\n') + u'\n');
        QVERIFY(run.err.isEmpty());
    }

    // The table holds 65534 tickets; a register with more is refused by the program.
    void moreTicketsThanTheTableHolds()
    {
        QByteArray bytes;
        const QByteArray record = recordbytes::record(ticket(QStringLiteral("1")), 70000);
        for (int i = 0; i < 65535; ++i)
            bytes += record;
        for (int i = 0; i < 65535; ++i)
            bytes[qsizetype(i) * kRecord] = char(1); // every number "1": duplicates galore
        const tools::CheckReport report = tools::checkRegister(bytes);
        QVERIFY(report.damaged());
        QStringList overflow;
        for (const tools::Finding &finding : report.findings) {
            if (finding.kind == tools::Finding::Kind::TooManyTickets)
                overflow << finding.text;
        }
        QCOMPARE(overflow,
                 QStringList {QStringLiteral("Запись 65535: квитанций больше 65534, "
                                             "программа не откроет базу целиком")});
    }

    void unreadableFileIsStatusTwoAndNothingIsWritten_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << QStringLiteral("none.dat")
                                 << QStringLiteral("Не удалось открыть «none.dat»: нет такого "
                                                   "файла или папки");
        QTest::newRow("folder") << QStringLiteral("sub")
                                << QStringLiteral("Не удалось открыть «sub»: это папка");
    }

    void unreadableFileIsStatusTwoAndNothingIsWritten()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        testsupport::WorkingFolder folder;
        QVERIFY(QDir().mkdir(QStringLiteral("sub")));
        const ToolRun run = runTool({QStringLiteral("check"), name});
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.errText(), QStringLiteral("tolvik-register: ") + message + u'\n');
        QCOMPARE(namesIn(folder.path()), QStringList {QStringLiteral("sub")});
    }

    void checkLeavesTheRegisterAsItWas()
    {
        testsupport::WorkingFolder folder;
        const QByteArray bytes = registerOf({ticket(QString())}, 1) + "tail";
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), bytes));
        QVERIFY(QFile::setPermissions(QStringLiteral("base.dat"), QFile::ReadOwner));
        const QDateTime modified = QFileInfo(QStringLiteral("base.dat")).lastModified();
        QCOMPARE(runTool({QStringLiteral("check")}).exitCode, 1);
        QCOMPARE(namesIn(folder.path()), QStringList {QStringLiteral("base.dat")});
        QCOMPARE(testsupport::readFile(QStringLiteral("base.dat")), bytes);
        QCOMPARE(QFileInfo(QStringLiteral("base.dat")).lastModified(), modified);
    }

private:
    static constexpr int kRecord = recordbytes::kRecord;
};

TOLVIK_TEST_CLASS(RegisterCheckTest)
#include "test_RegisterCheck.moc"
