// The workbook's zip container: what Python's zipfile reads back from it (names, contents,
// CRCs), entries made of pieces compressed apart, and an archive whose bytes cannot be written.
#include "PythonZip.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "workbook/XlsxSheet.h"
#include "workbook/ZipWriter.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>

#include <memory>

#include <zlib.h>

using Entries = QList<QPair<QByteArray, QByteArrayList>>; // name, its pieces

namespace {

// A fixed time keeps the archives independent of the clock. Its year and its even second are ones
// that a zip entry can hold exactly.
const QDateTime kSomeTime(QDate(2026, 12, 24), QTime(20, 0));

// Bytes that deflate neither to nothing nor trivially: sheet-like text with noise in it.
QByteArray sampleBytes(qsizetype size, quint32 seed)
{
    // The seed makes the noise repeatable: the same size and seed give the same bytes on every
    // run.
    QRandomGenerator random(seed);
    QByteArray bytes;
    while (bytes.size() < size) {
        bytes += "<c r=\"A1\" s=\"2\" t=\"inlineStr\"><is><t>";
        bytes += QByteArray::number(random.generate());
        bytes += "</t></is></c>";
    }
    // The loop adds whole cells and overshoots, so the end is cut to the exact size, possibly in
    // the middle of a tag. The tests compare bytes and never parse them as XML.
    bytes.truncate(size);
    return bytes;
}

// A writer into archive. Rewritable, it goes back to complete each entry's header, as into a
// file; otherwise the sizes follow each entry's data, as into a pipe.
std::unique_ptr<workbook::ZipWriter> writerInto(QByteArray &archive, const QDateTime &time,
                                                bool rewritable)
{
    // Both callbacks hold the archive by reference, so the caller's array must outlive the
    // returned writer.
    return std::make_unique<workbook::ZipWriter>(
        [&archive](QByteArrayView bytes) {
            archive.append(bytes.data(), bytes.size());
            return true;
        },
        time,
        rewritable
            ? workbook::ZipWriter::Rewriter([&archive](quint64 offset, QByteArrayView bytes) {
                  // As many bytes are replaced as are given, so the archive keeps its length and
                  // all later offsets stay valid.
                  archive.replace(qsizetype(offset), bytes.size(), bytes.toByteArray());
                  return true;
              })
            : workbook::ZipWriter::Rewriter());
}

// Returns an empty array when an entry or the end of the archive fails. Success is never empty,
// since even a zip without entries has its 22-byte end record.
QByteArray archiveOf(const Entries &entries)
{
    QByteArray archive;
    const auto writer = writerInto(archive, kSomeTime, false);
    workbook::ZipWriter &zip = *writer;
    for (const auto &[name, pieces] : entries) {
        // The vector gets its full size before any address is taken, because parts points into it
        // and growth would leave those pointers dangling.
        std::vector<workbook::DeflatedPiece> deflated(std::size_t(pieces.size()));
        std::vector<const workbook::DeflatedPiece *> parts;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            deflated[std::size_t(i)].append(pieces[i]);
            // Only the last piece is finished as the last: three pieces get false, false, true.
            // The pieces are joined into a single deflate stream, which a reader stops reading at
            // its final block.
            deflated[std::size_t(i)].finish(i + 1 == pieces.size());
            parts.push_back(&deflated[std::size_t(i)]);
        }
        if (!zip.addEntry(name, parts))
            return QByteArray();
    }
    return zip.finish() ? archive : QByteArray();
}

// What Python's zipfile finds in the archive: "name size crc" for each entry, in order, after
// its own check of every entry's CRC; empty when it rejects the archive.
QStringList pythonReads(const QString &python, const QString &path)
{
    const auto entries = testsupport::zipEntriesByPython(python, path);
    if (!entries)
        return {};
    QStringList lines;
    // The expected lines in the tests are built in this same layout, with the CRC in decimal, so
    // the two must change together.
    for (const testsupport::ZipEntryRead &entry : *entries)
        lines << QStringLiteral("%1 %2 %3").arg(entry.name).arg(entry.size).arg(entry.crc);
    return lines;
}

} // namespace

// Most tests here build an archive in memory, save it as book.zip and let Python read it, so the
// container is judged by a reader that shares no code with the writer. Entries are given either
// whole, through addEntry, or piece by piece between startEntry and endEntry, and where the header
// can be completed in two ways both are tried. The write failure test needs no reader, as it looks
// only at what the writer reports. The last tests cover the helpers that append cell names,
// numbers and escaped text.
class ZipWriterTest : public QObject
{
    Q_OBJECT

private slots:
    void readBack_data()
    {
        QTest::addColumn<Entries>("entries");
        QTest::newRow("one entry") << Entries {{"a.xml", {"<a/>"}}};
        // The entry has one piece of no bytes, so there is still a last piece to end its stream.
        QTest::newRow("empty entry") << Entries {{"empty.xml", {""}}};
        QTest::newRow("no entries") << Entries {};
        QTest::newRow("several entries")
            << Entries {{"[Content_Types].xml", {"<Types/>"}},
                        {"xl/worksheets/sheet1.xml", {sampleBytes(300000, 1)}},
                        {"docProps/app.xml", {""}}};
        QTest::newRow("pieces: head, rows, tail") << Entries {
            {"sheet.xml",
             {"<worksheet><sheetData>", sampleBytes(2000000, 2), "</sheetData></worksheet>"}}};
        // A piece without bytes in the middle must neither add to the content nor end the stream
        // early.
        QTest::newRow("empty pieces between")
            << Entries {{"sheet.xml", {"<head>", "", sampleBytes(70000, 3), "", "<tail/>"}}};
    }

    void readBack()
    {
        QFETCH(Entries, entries);
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        // Without Python the test is reported as skipped and not as failed.
        if (python.isEmpty())
            QSKIP("python3 is not installed: the archive is not read back");
        testsupport::WorkingFolder folder;
        const QByteArray archive = archiveOf(entries);
        QVERIFY(!archive.isEmpty());
        QVERIFY(testsupport::writeFile(QStringLiteral("book.zip"), archive));
        QStringList expected;
        for (const auto &[name, pieces] : entries) {
            // A zip's size and CRC describe the uncompressed content, so the pieces are joined and
            // the way they were cut does not affect the expected line.
            const QByteArray content = pieces.join();
            const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(content.constData()),
                                    uInt(content.size()));
            // The cast gives the CRC a fixed width, since zlib's uLong is not equally wide on all
            // platforms.
            expected << QStringLiteral("%1 %2 %3")
                            .arg(QString::fromUtf8(name))
                            .arg(content.size())
                            .arg(quint64(crc));
        }
        QCOMPARE(pythonReads(python, QStringLiteral("book.zip")), expected);
    }

    // The entries' time as a zip keeps it, given by the caller: two-second steps rounded down,
    // and a year the zip cannot hold as 1 January 1980 with the time kept.
    void entryTime_data()
    {
        // The year is kept as seven bits counted from 1980, which end at 1980 + 127 = 2107.
        // Seconds are kept halved: 57 is stored as 28 and read back as 56.
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("read");
        QTest::newRow("midnight") << QDateTime(QDate(2026, 12, 24), QTime(0, 0))
                                  << "2026 12 24 0 0 0";
        QTest::newRow("odd second")
            << QDateTime(QDate(2026, 12, 24), QTime(12, 34, 57)) << "2026 12 24 12 34 56";
        QTest::newRow("last second")
            << QDateTime(QDate(2026, 12, 24), QTime(23, 59, 59)) << "2026 12 24 23 59 58";
        QTest::newRow("1980") << QDateTime(QDate(1980, 6, 15), QTime(8, 0)) << "1980 6 15 8 0 0";
        QTest::newRow("2107") << QDateTime(QDate(2107, 12, 31), QTime(8, 0)) << "2107 12 31 8 0 0";
        // Only the date is replaced when the year is out of range: 10:20:30 survives here and in
        // the 2108 row, on the other side of the range.
        QTest::newRow("1979") << QDateTime(QDate(1979, 12, 31), QTime(10, 20, 30))
                              << "1980 1 1 10 20 30";
        QTest::newRow("2108") << QDateTime(QDate(2108, 1, 1), QTime(10, 20, 30))
                              << "1980 1 1 10 20 30";
    }

    void entryTime()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, read);
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            QSKIP("python3 is not installed: the archive is not read back");
        // The same whether the entry's sizes come before or after its data.
        for (const bool rewritable : {true, false}) {
            QByteArray archive;
            const auto writer = writerInto(archive, time, rewritable);
            workbook::ZipWriter &zip = *writer;
            workbook::DeflatedPiece piece;
            piece.append("<a/>");
            // The streamed entry consists of this one piece, so it is finished as the last one
            // before it is handed over.
            piece.finish(true);
            // One entry goes in whole and the other is streamed, so that the time is checked on
            // both ways into the archive.
            QVERIFY(zip.addEntry("whole.xml", QByteArrayView("<b/>")));
            QVERIFY(zip.startEntry("streamed.xml") && zip.addPiece(piece) && zip.endEntry());
            QVERIFY(zip.finish());
            testsupport::WorkingFolder folder;
            QVERIFY(testsupport::writeFile(QStringLiteral("book.zip"), archive));
            QProcess process;
            process.setEnvironment(QProcess::systemEnvironment() << QStringLiteral("TZ=UTC"));
            // testzip reads every entry and returns the first bad name, or None. A wrong CRC
            // therefore fails the assertion, and Python exits with a code other than 0.
            process.start(python,
                          {QStringLiteral("-c"),
                           QStringLiteral("import sys, zipfile\n"
                                          "z = zipfile.ZipFile(sys.argv[1])\n"
                                          "assert z.testzip() is None\n"
                                          "for i in z.infolist():\n"
                                          "    print(*i.date_time)\n"),
                           QStringLiteral("book.zip")});
            // This is false when Python did not start, as well as when it runs longer than a
            // minute.
            QVERIFY(process.waitForFinished(60000));
            QCOMPARE(process.exitCode(), 0);
            // Python prints one line for each entry, so the same time is expected twice.
            QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()),
                     read + u'\n' + read + u'\n');
        }
    }

    // An entry written as its pieces come reads back whole, its header completed afterwards
    // or its sizes after its data.
    void streamedEntryReadsBack()
    {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            QSKIP("python3 is not installed: the archive is not read back");
        // The third piece is empty and is not the last, so the stream has to go on past it to the
        // tail.
        const QByteArrayList pieces = {"<head>", sampleBytes(300000, 5), "", "<tail/>"};
        const QByteArray content = pieces.join();
        // The entry "between.xml", refused below, is absent from these lines: a refusal must leave
        // no trace in the archive. The last entry has no bytes, and the CRC of nothing is 0.
        const QString expected
            = QStringLiteral("first.xml 4 %1\nsheet.xml %2 %3\nlast.xml 0 0")
                  .arg(quint64(crc32(0, reinterpret_cast<const Bytef *>("<a/>"), 4)))
                  .arg(content.size())
                  .arg(quint64(crc32(0, reinterpret_cast<const Bytef *>(content.constData()),
                                     uInt(content.size()))));
        for (const bool rewritable : {true, false}) {
            QByteArray archive;
            const auto writer = writerInto(archive, kSomeTime, rewritable);
            workbook::ZipWriter &zip = *writer;
            QVERIFY(zip.addEntry("first.xml", QByteArrayView("<a/>")));
            QVERIFY(zip.startEntry("sheet.xml"));
            // No other entry while one is being written.
            QVERIFY(!zip.addEntry("between.xml", QByteArrayView("<x/>")));
            // A call made out of turn is refused without being recorded as an error, and the open
            // entry goes on. A failed write, by contrast, is final, as the write failure test
            // shows.
            QVERIFY(zip.errorText().isEmpty());
            for (qsizetype i = 0; i < pieces.size(); ++i) {
                workbook::DeflatedPiece piece;
                piece.append(pieces[i]);
                piece.finish(i + 1 == pieces.size());
                QVERIFY(zip.addPiece(piece));
            }
            // The entry has to be closed before "last.xml" can be added.
            QVERIFY(zip.endEntry());
            QVERIFY(zip.addEntry("last.xml", QByteArrayView()));
            QVERIFY(zip.finish());
            // Where nothing can be written again, the sizes follow the data in a descriptor.
            QCOMPARE(archive.contains(QByteArrayView("PK\x07\x08", 4)), !rewritable);
            testsupport::WorkingFolder folder;
            QVERIFY(testsupport::writeFile(QStringLiteral("book.zip"), archive));
            QCOMPARE(pythonReads(python, QStringLiteral("book.zip")).join(u'\n'), expected);
        }
    }

    // A failure anywhere in the archive's bytes, within an entry's data too, fails that call
    // and every one after it: no archive is called complete that was not written whole.
    void writeFailure_data()
    {
        // The number of bytes the sink accepts; -1 asks for a limit worked out from the size of
        // the whole archive.
        QTest::addColumn<qsizetype>("room");
        // A local header has 30 fixed bytes before the name, so 10 bytes cannot hold it.
        QTest::newRow("in the first header") << qsizetype(10);
        // The header with its one-letter name takes about 31 bytes and fits; the room then runs
        // out in the compressed data.
        QTest::newRow("inside an entry's data") << qsizetype(200);
        QTest::newRow("at the central directory") << qsizetype(-1);
    }

    void writeFailure()
    {
        QFETCH(qsizetype, room);
        // The directory entry takes at least 46 bytes and the end record 22, 68 together. An
        // archive cut 30 bytes short therefore has room for the entry but not for its directory.
        const QByteArray content = sampleBytes(100000, 4);
        // The whole archive's size but for its directory, when the room runs out there.
        const qsizetype limit = room >= 0 ? room : archiveOf({{"a", {content}}}).size() - 30;
        qsizetype written = 0;
        workbook::ZipWriter zip(
            [&](QByteArrayView bytes) {
                // A chunk that does not fit is refused whole and not counted, so a smaller one
                // could still be accepted afterwards. The later calls must therefore fail because
                // the writer remembers the failure, not because the sink refuses again.
                if (written + bytes.size() > limit)
                    return false;
                written += bytes.size();
                return true;
            },
            kSomeTime);
        const bool added = zip.addEntry("a", content);
        // Only in the directory row does the entry itself succeed, and there the failure first
        // shows in finish.
        QCOMPARE(added, room < 0);
        QVERIFY(!zip.finish());
        QVERIFY(!zip.errorText().isEmpty());
        // This entry is tiny and could fit in the room left, yet it must be refused after the
        // earlier failure.
        QVERIFY(!zip.addEntry("b", QByteArrayView("more")));
    }

    void cellNames_data()
    {
        // Rows and columns count from 0, while the names count rows from 1: row 9 and column 25
        // give Z10.
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("first") << 0 << 0 << QByteArray("A1");
        QTest::newRow("last letter") << 9 << 25 << QByteArray("Z10");
        // The letters have no zero digit, so after the 26 single letters column 26 is AA and not
        // BA. Two letters cover 26 * 26 = 676 more columns, which makes 26 + 676 = 702 the first
        // with three, AAA.
        QTest::newRow("two letters") << 0 << 26 << QByteArray("AA1");
        QTest::newRow("AZ") << 0 << 51 << QByteArray("AZ1");
        QTest::newRow("BA") << 0 << 52 << QByteArray("BA1");
        QTest::newRow("three letters") << 65534 << 702 << QByteArray("AAA65535");
    }

    void cellNames()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QByteArray, name);
        QByteArray out;
        workbook::appendCellName(out, workbook::SheetRow(row), column);
        QCOMPARE(out, name);
    }

    // Numbers as a spreadsheet reads them whatever the locale: 16 significant digits, a point.
    void numbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("zero") << 0.0 << QByteArray("0");
        QTest::newRow("negative") << -4365.0 << QByteArray("-4365");
        // All 16 significant digits are needed here; one digit fewer would change the value that
        // is read back.
        QTest::newRow("average") << 950.5144032921811 << QByteArray("950.5144032921811");
        QTest::newRow("half") << 0.5 << QByteArray("0.5");
        QTest::newRow("width") << 8.42578125 << QByteArray("8.42578125");
        QTest::newRow("fifteen digits") << 999999999999999.0 << QByteArray("999999999999999");
        // 1e16 would need 17 digits written out, so it takes an exponent. The exponent has a sign
        // and at least two digits, as in E-07 below.
        QTest::newRow("sixteen digits") << 1e16 << QByteArray("1E+16");
        QTest::newRow("small") << 1.5e-7 << QByteArray("1.5E-07");
    }

    void numbers()
    {
        QFETCH(double, value);
        QFETCH(QByteArray, text);
        QByteArray out;
        workbook::appendSheetNumber(out, value);
        QCOMPARE(out, text);
    }

    void xmlText_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("attribute");
        QTest::newRow("plain") << QByteArray("Иванов") << QByteArray("Иванов")
                               << QByteArray("Иванов");
        // The double quote is escaped only in the attribute, where it would end the value; in text
        // it stays. The apostrophe stays in both.
        QTest::newRow("markup") << QByteArray("a&b<c>\"d'") << QByteArray("a&amp;b&lt;c&gt;\"d'")
                                << QByteArray("a&amp;b&lt;c&gt;&quot;d'");
        // An XML parser turns a raw \r\n in text into \n, so in text the carriage return is
        // written as _x000D_. The attribute form leaves it as it is.
        QTest::newRow("carriage return")
            << QByteArray("a\r\nb\t") << QByteArray("a_x000D_\nb\t") << QByteArray("a\r\nb\t");
    }

    void xmlText()
    {
        QFETCH(QByteArray, utf8);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, attribute);
        QByteArray out;
        workbook::appendXmlText(out, utf8);
        QCOMPARE(out, text);
        // Both functions append to what is already there, so the text form must be cleared before
        // the attribute form is checked.
        out.clear();
        workbook::appendXmlAttribute(out, utf8);
        QCOMPARE(out, attribute);
    }
};

TOLVIK_TEST_CLASS(ZipWriterTest)
#include "test_ZipWriter.moc"
