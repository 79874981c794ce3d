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
using Effect = tools::Finding::Effect;

namespace {

// The list is taken by value, so a caller's row such as `one` stays as it was and serves for the
// next case. Columns count from 0 and must already exist in the list: a cell is replaced here,
// never added.
QStringList withCells(QStringList fields, std::initializer_list<std::pair<int, QString>> cells)
{
    for (const auto &[column, text] : cells)
        fields[column] = text;
    return fields;
}

// A ticket that differs from `ticket(number)` in a text each record may have for itself: the
// "clean" row mixes both kinds and expects no finding, so this text is not one of the receipt
// lines compared with the last record.
QStringList two(const QString &number)
{
    return ticket(number, QStringLiteral("Сидоров С.С."));
}

} // namespace

class RegisterCheckTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the bytes of a register, the whole report in order and the worst effect.
    // Findings come by record, then the one about the end of the file, then the totals. The column
    // names and types must match the QFETCH lines of brokenRegisters().
    void brokenRegisters_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<Effect>("worst");

        const QStringList one = ticket(QStringLiteral("1"));
        // Counter 3 is above both ticket numbers, 1 and 2; with counter 2 the second ticket would
        // be reported.
        QTest::newRow("clean") << registerOf({one, two(QStringLiteral("2"))}, 3)
                               << QStringList {QStringLiteral(
                                      "Записей: 2, квитанций: 2. Замечаний нет.")}
                               << Effect::None;
        // With no record there is no last record to compare with, and the report is still the
        // totals line alone.
        QTest::newRow("empty file")
            << QByteArray()
            << QStringList {QStringLiteral("Записей: 0, квитанций: 0. Замечаний нет.")}
            << Effect::None;

        QByteArray longText = registerOf({one, two(QStringLiteral("2"))}, 3);
        // A field takes 51 bytes, a length byte and 50 for the text, so this is the length byte of
        // field 6 in the second record, 306 bytes into it.
        longText[kRecord + 51 * 6] = char(51);
        // 255 fails if the length byte is read as a signed char, where it would be -1 and pass as
        // short. Field 16 is a receipt line and this is the last record, so the one byte gives two
        // findings: the length in record 2, and record 1 no longer agreeing with it. Hence three
        // findings for two changed bytes.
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
            << Effect::Loses;

        // 50 is the longest text a field holds: 49 and 50 are read whole, 51 is cut.
        for (const int length : {49, 50, 51}) {
            QByteArray bytes = registerOf({one, two(QStringLiteral("2"))}, 3);
            // Field 6 is not compared between records, so a changed length alone brings no finding
            // about record 1, and 49 and 50 leave the report empty.
            bytes[kRecord + 51 * 6] = char(length);
            QStringList expected;
            if (length > 50)
                expected << QStringLiteral("Запись 2: в поле «Неисправность» длина 51 больше "
                                           "50, программа возьмёт первые 50 знаков");
            expected << (length > 50 ? QStringLiteral("Записей: 2, квитанций: 2. Замечаний: 1.")
                                     : QStringLiteral("Записей: 2, квитанций: 2. Замечаний нет."));
            QTest::addRow("length byte %d", length)
                << bytes << expected << (length > 50 ? Effect::Loses : Effect::None);
        }

        // Record 2 counts as a record but not as a ticket, hence 3 and 2 in the totals. The record
        // after it keeps its place in the file as its number, and the 10 odd bytes count as a
        // finding but not as a record.
        QTest::newRow("empty ticket number, partial record")
            << registerOf({one, ticket(QString()), two(QStringLiteral("2"))}, 3)
                + QByteArray(10, '\0')
            << QStringList {QStringLiteral("Запись 2: пустой номер квитанции, программа "
                                           "пропустит запись"),
                            QStringLiteral("Конец файла: 10 байт после последней целой записи, "
                                           "программа их не читает"),
                            QStringLiteral("Записей: 3, квитанций: 2. Замечаний: 2.")}
            << Effect::Loses;

        // Not one save: the first record has another counter and another firm line.
        QStringList otherFirm = one;
        // Field 15 is the firm line. The last record is the measure for the others: record 2
        // agrees with it on counter 4 and firm, so only record 1 is named, once for each
        // difference.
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
            << Effect::NotOneSave;

        // Number 1 is below counter 2, number 2 is not. A duplicate is reported at the later
        // record and points back to the earlier one; record 4 has both faults, the duplicate
        // first. All four findings have effect None, yet they count in the totals.
        QTest::newRow("counter not above, duplicates")
            << registerOf({one, two(QStringLiteral("2")), one, two(QStringLiteral("2"))}, 2)
            << QStringList {QStringLiteral("Запись 2: номер квитанции 2 не меньше счётчика 2, "
                                           "новая квитанция может получить тот же номер"),
                            QStringLiteral("Запись 3: номер квитанции 1 уже есть в записи 1"),
                            QStringLiteral("Запись 4: номер квитанции 2 уже есть в записи 2"),
                            QStringLiteral("Запись 4: номер квитанции 2 не меньше счётчика 2, "
                                           "новая квитанция может получить тот же номер"),
                            QStringLiteral("Записей: 4, квитанций: 4. Замечаний: 4.")}
            << Effect::None;

        // Columns 9, 12 and 13 are the hand-back date, cost and charge. A date needs two-digit day
        // and month and must exist, so 5.3.2009 and 31.02.2009 are reported. Whole numbers may
        // have a leading space, a minus or a $ hexadecimal form: " 300", "-20" and "$FF" pass,
        // while "150 грн", "300 " with its trailing space and "1.5" do not. That makes two
        // findings in record 1, two in record 2 and one in record 3.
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
            << Effect::None;
    }

    // The report is first compared as the function returns it, then as the program prints it, so a
    // failure in the first half points at the check and one in the second at the command.
    void brokenRegisters()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QFETCH(Effect, worst);
        const tools::CheckReport report = tools::checkRegister(bytes);
        QCOMPARE(report.lines(), lines);
        QCOMPARE(report.worst(), worst);

        // The program prints the same lines and says by its status whether it found anything.
        testsupport::WorkingFolder folder;
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), bytes));
        // No file is named, so the command takes base.dat from the working folder, which must
        // exist before the file is written.
        const ToolRun run = runTool({QStringLiteral("check")});
        // The status follows clean(), not worst(): the duplicates row has worst effect None and
        // still ends with 1.
        QCOMPARE(run.exitCode, report.clean() ? 0 : 1);
        // The last line ends with a line break too, and findings go to standard output, leaving
        // standard error empty even at status 1.
        QCOMPARE(QString::fromUtf8(run.out), lines.join(u'\n') + u'\n');
        QVERIFY(run.err.isEmpty());
    }

    // The table holds 65534 tickets; a register with more is refused by the program.
    void moreTicketsThanTheTableHolds()
    {
        QByteArray bytes;
        // Counter 70000 lies above the ticket number, so no counter findings join the duplicates.
        const QByteArray record = recordbytes::record(ticket(QStringLiteral("1")), 70000);
        for (int i = 0; i < 65535; ++i)
            bytes += record;
        // The ticket number is the first field, so its length byte stands at the very start of
        // each record.
        for (int i = 0; i < 65535; ++i)
            bytes[qsizetype(i) * kRecord] = char(1); // every number "1": duplicates galore
        const tools::CheckReport report = tools::checkRegister(bytes);
        QCOMPARE(report.worst(), Effect::Loses);
        QStringList overflow;
        // Every record after the first is also reported as a duplicate, so the one finding wanted
        // is picked out by its kind. It must name record 65535, the first that no longer fits.
        for (const tools::Finding &finding : report.findings) {
            if (finding.kind == tools::Finding::Kind::TooManyTickets)
                overflow << finding.text;
        }
        QCOMPARE(overflow,
                 QStringList {QStringLiteral("Запись 65535: квитанций больше 65534, "
                                             "программа не откроет базу целиком")});
    }

    // A field that holds terminal commands is shown, not obeyed: every control character
    // (C0, DEL, C1) of a report line is written as \xHH.
    void controlCharactersAreShownAsEscapes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("line");
        const QStringList one = ticket(QStringLiteral("1"));
        // The doubled backslashes in the expected line are literal text: the report shows each
        // control byte as four printable characters, with lower-case digits.
        QTest::newRow("title and clear screen in a hand-back date")
            << registerOf({withCells(one, {{9, QStringLiteral("\x1b]2;Взлом\x07\x1b[2J")}})}, 2)
            << QStringLiteral("Запись 1: дата возврата «\\x1b]2;Взлом\\x07\\x1b[2J» не в виде "
                              "ДД.ММ.ГГГГ, отчёт за период её не учтёт");
        // Code page byte 0x98 reads as U+0098, a C1 control; DEL is 0x7F.
        QByteArray c1 = registerOf({withCells(one, {{12, QStringLiteral("1")}})}, 2);
        // Field 12 gets length 3, and the three bytes after it are replaced by three others, so
        // every later offset stays valid. The literal is split before the 1 because "\x7f1" would
        // be read as a single escape.
        c1[51 * 12] = 3;
        c1.replace(51 * 12 + 1, 3,
                   QByteArray("\x98\x7f"
                              "1",
                              3));
        QTest::newRow("C1 and DEL in a cost")
            << c1
            << QStringLiteral("Запись 1: себестоимость «\\x98\\x7f1» не целое число, отчёт "
                              "за период остановится на ней");
        // The number is quoted in the duplicate finding, so the record is given twice. Unescaped,
        // its line break would cut the finding into two lines and the expected one would not be
        // found.
        QTest::newRow("line break in a ticket number")
            << registerOf({ticket(QStringLiteral("1\r\n2")), ticket(QStringLiteral("1\r\n2"))}, 2)
            << QStringLiteral("Запись 2: номер квитанции 1\\x0d\\x0a2 уже есть в записи 1");
    }

    void controlCharactersAreShownAsEscapes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, line);
        testsupport::WorkingFolder folder;
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), bytes));
        const ToolRun run = runTool({QStringLiteral("check")});
        QCOMPARE(run.exitCode, 1);
        const QStringList lines = QString::fromUtf8(run.out).split(u'\n');
        // Only the row's own line is looked for, as the output also holds the totals and may hold
        // other findings.
        QVERIFY2(lines.contains(line), run.out.constData());
        // The whole output is searched, not just the expected line. The line break that ends a
        // line is the one control character let through; a carriage return, DEL or U+0098 fails,
        // while U+00A0 passes.
        for (const QChar ch : QString::fromUtf8(run.out)) {
            const char16_t c = ch.unicode();
            QVERIFY2(c == u'\n' || (c >= 0x20 && c != 0x7F && (c < 0x80 || c > 0x9F)),
                     qPrintable(QString::number(c, 16)));
        }
    }

    // The last row shows that a file name is escaped in an error message just as a field is in a
    // report.
    void unreadableFileIsStatusTwoAndNothingIsWritten_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << QStringLiteral("none.dat")
                                 << QStringLiteral("Не удалось открыть «none.dat»: нет такого "
                                                   "файла или папки");
        QTest::newRow("folder") << QStringLiteral("sub")
                                << QStringLiteral("Не удалось открыть «sub»: это папка");
        QTest::newRow("name with terminal commands")
            << QStringLiteral("x\x1b]2;t\x07.dat")
            << QStringLiteral("Не удалось открыть «x\\x1b]2;t\\x07.dat»: нет такого файла или "
                              "папки");
    }

    void unreadableFileIsStatusTwoAndNothingIsWritten()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        testsupport::WorkingFolder folder;
        // The folder is made for every row, so it is both the subject of the "folder" row and the
        // only entry the others expect to find afterwards.
        QVERIFY(QDir().mkdir(QStringLiteral("sub")));
        const ToolRun run = runTool({QStringLiteral("check"), name});
        // Status 2 means the register could not be read, as against 1 for a register read with
        // findings.
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.errText(), QStringLiteral("tolvik-register: ") + message + u'\n');
        QCOMPARE(namesIn(folder.path()), QStringList {QStringLiteral("sub")});
    }

    void checkLeavesTheRegisterAsItWas()
    {
        testsupport::WorkingFolder folder;
        // An empty ticket number and four bytes after the last record: the register has findings,
        // so the command goes through its reporting and ends with 1.
        const QByteArray bytes = registerOf({ticket(QString())}, 1) + "tail";
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), bytes));
        // For an ordinary user a read-only file also makes any attempt to open it for writing
        // fail; root is not stopped by the mode, so contents and time are compared as well.
        QVERIFY(QFile::setPermissions(QStringLiteral("base.dat"), QFile::ReadOwner));
        // Taken after the mode is set and before the run, so only the command can come between the
        // two readings. The time can reveal a rewrite with the same bytes, which comparing
        // contents cannot.
        const QDateTime modified = QFileInfo(QStringLiteral("base.dat")).lastModified();
        QCOMPARE(runTool({QStringLiteral("check")}).exitCode, 1);
        QCOMPARE(namesIn(folder.path()), QStringList {QStringLiteral("base.dat")});
        QCOMPARE(testsupport::readFile(QStringLiteral("base.dat")), bytes);
        QCOMPARE(QFileInfo(QStringLiteral("base.dat")).lastModified(), modified);
    }

private:
    static constexpr int kRecord = recordbytes::kRecord;
};

// The class is declared in this source file, so the code moc generates for its Q_OBJECT has to be
// included after it.
TOLVIK_TEST_CLASS(RegisterCheckTest)
#include "test_RegisterCheck.moc"
