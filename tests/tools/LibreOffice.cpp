// Running soffice --convert-to and reading the flat XML it writes.
#include "LibreOffice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>

namespace libreoffice {

// Finds soffice, has it convert a table to flat XML, and reads that XML into sheets of rows of
// cells. openSheets chains the two steps: convertToFlatOds gives the path that readFlatOds parses.
// The parse is one forward pass over a single stream reader, which the helpers for frames and
// paragraphs also move on, so each must leave it at the end of the element it took. Failures are
// told through *error, which must point to a string.
QString program()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

QString convertToFlatOds(const QString &input, const QString &filter, const QString &outputFolder,
                         QString *error)
{
    // The folder is removed when the function returns, so soffice has to be finished or killed
    // before then.
    QTemporaryDir profile;
    // The result is named after the input without its suffix, so book.csv and book.xlsx would both
    // become book.fods; the folders fods-csv and fods-xlsx keep them apart.
    const QString out
        = QDir(outputFolder).filePath(QStringLiteral("fods-") + QFileInfo(input).suffix());
    QStringList arguments = {QStringLiteral("-env:UserInstallation=")
                                 + QUrl::fromLocalFile(profile.path()).toString(),
                             QStringLiteral("--headless"), QStringLiteral("--norestore"),
                             QStringLiteral("--nologo"), QStringLiteral("--nolockcheck")};
    if (!filter.isEmpty())
        arguments << QStringLiteral("--infilter=") + filter;
    arguments << QStringLiteral("--convert-to") << QStringLiteral("fods")
              << QStringLiteral("--outdir") << out << input;
    QProcess soffice;
    soffice.setProcessChannelMode(QProcess::MergedChannels);
    soffice.start(program(), arguments);
    // This is also false when soffice could not be started at all. After a kill, the second wait
    // lets the process really end before its profile folder is deleted.
    if (!soffice.waitForFinished(180000)) {
        soffice.kill();
        soffice.waitForFinished();
        *error = QStringLiteral("soffice did not finish: ")
            + QString::fromLocal8Bit(soffice.readAll());
        return QString();
    }
    // Success is judged by this file being there, not by the exit code. completeBaseName drops
    // only the last suffix: a.b.xlsx gives a.b.fods.
    const QString result
        = QDir(out).filePath(QFileInfo(input).completeBaseName() + QStringLiteral(".fods"));
    if (!QFileInfo::exists(result)) {
        *error
            = QStringLiteral("soffice wrote no file: ") + QString::fromLocal8Bit(soffice.readAll());
        return QString();
    }
    return result;
}

namespace {

// The text of a text:p, with the spaces, tabs and line breaks that ODF writes as elements.
QString paragraphText(QXmlStreamReader &xml)
{
    QString text;
    // Counts the open elements, starting with the paragraph itself, so text inside nested spans is
    // kept and the loop ends on the paragraph's own end tag.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters()) {
            text += xml.text();
        } else if (xml.isStartElement()) {
            ++depth;
            if (xml.name() == u"s") {
                // A missing text:c converts to 0 and counts as one space; text:c="3" gives three.
                const int count = qMax(1, xml.attributes().value(QLatin1String("text:c")).toInt());
                text += QString(count, u' ');
            } else if (xml.name() == u"tab") {
                text += u'\t';
            } else if (xml.name() == u"line-break") {
                text += u'\n';
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    return text;
}

// Takes items off the end only, so empty ones between filled ones stay and keep the positions of
// those after them.
template<typename T> void dropTrailing(QList<T> &list, bool (*empty)(const T &))
{
    while (!list.isEmpty() && empty(list.last()))
        list.removeLast();
}

bool emptyCell(const Cell &cell)
{
    return cell.type.isEmpty() && cell.text.isEmpty();
}

bool emptyRow(const QList<Cell> &row)
{
    return row.isEmpty();
}

} // namespace

QList<Sheet> readFlatOds(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open ") + path;
        return {};
    }
    QXmlStreamReader xml(&file);
    // Filled from the style definitions, which OpenDocument places before the sheets, so a cell's
    // style is already known when the cell is reached.
    QHash<QString, bool> boldStyles;
    QString style;
    QList<Sheet> sheets;
    // A chart is a document of its own inside a frame, with tables of its own.
    const auto skipFrame = [&] {
        // False leaves the reader where it was; true means that the whole frame has been consumed
        // and the caller should read on.
        if (!xml.isStartElement() || xml.name() != u"frame")
            return false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement())
                break; // the frame's own end
            if (!xml.isStartElement())
                continue;
            const QString ranges = xml.attributes()
                                       .value(QLatin1String("draw:notify-on-update-of-ranges"))
                                       .toString();
            if (xml.name() == u"object" && !ranges.isEmpty() && !sheets.isEmpty())
                sheets.last().chartRanges << ranges;
            // Consumes each child with its end tag, so the next end tag the loop meets can only be
            // the frame's.
            xml.skipCurrentElement();
        }
        return true;
    };
    while (!xml.atEnd()) {
        xml.readNext();
        if (skipFrame())
            continue;
        // name() leaves out the prefix, so the namespace is checked too. The name is kept for the
        // text-properties element that follows inside the style.
        if (xml.isStartElement() && xml.name() == u"style"
            && xml.namespaceUri().contains(u"style")) {
            style = xml.attributes().value(QLatin1String("style:name")).toString();
        } else if (xml.isStartElement() && xml.name() == u"text-properties") {
            if (xml.attributes().value(QLatin1String("fo:font-weight")) == u"bold")
                boldStyles[style] = true;
        } else if (xml.isStartElement() && xml.name() == u"table"
                   && xml.namespaceUri().contains(u"table")) {
            sheets.append(
                Sheet {xml.attributes().value(QLatin1String("table:name")).toString(), {}});
        } else if (xml.isStartElement() && xml.name() == u"table-row" && !sheets.isEmpty()) {
            const int repeated = qMax(
                1, xml.attributes().value(QLatin1String("table:number-rows-repeated")).toInt());
            QList<Cell> row;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && xml.name() == u"table-row")
                    break;
                // Covered cells, those hidden under a merged one, are kept as well so that later
                // cells stay in their columns.
                if (!xml.isStartElement()
                    || (xml.name() != u"table-cell" && xml.name() != u"covered-table-cell"))
                    continue;
                const auto attributes = xml.attributes();
                Cell cell;
                cell.type = attributes.value(QLatin1String("office:value-type")).toString();
                // A string cell normally has no office:value, so its value stays empty and its
                // content is in text.
                cell.value = cell.type == u"date"
                    ? attributes.value(QLatin1String("office:date-value")).toString()
                    : attributes.value(QLatin1String("office:value")).toString();
                cell.bold = boldStyles.value(
                    attributes.value(QLatin1String("table:style-name")).toString());
                // Equal neighbours are stored once with a count: a filled cell with 3 is added
                // three times, while an empty one with 1000 is added 64 times, and dropTrailing
                // removes those if nothing follows.
                const int columns = qMax(
                    1, attributes.value(QLatin1String("table:number-columns-repeated")).toInt());
                QStringList paragraphs;
                while (!xml.atEnd()) {
                    xml.readNext();
                    if (skipFrame())
                        continue;
                    if (xml.isEndElement()
                        && (xml.name() == u"table-cell" || xml.name() == u"covered-table-cell"))
                        break;
                    if (xml.isStartElement() && xml.name() == u"p")
                        paragraphs << paragraphText(xml);
                }
                cell.text = paragraphs.join(u'\n');
                // Empty cells repeated to the sheet's edge are not cells of the table.
                for (int i = 0; i < (emptyCell(cell) ? qMin(columns, 64) : columns); ++i)
                    row << cell;
            }
            // Must come before the repeat below, which takes a row with no cells left as empty and
            // adds it at most 4 times.
            dropTrailing(row, emptyCell);
            for (int i = 0; i < (row.isEmpty() ? qMin(repeated, 4) : repeated); ++i)
                sheets.last().rows << row;
        }
    }
    for (Sheet &sheet : sheets)
        dropTrailing(sheet.rows, emptyRow);
    // The sheets read before the error are still returned, so a caller can tell a broken file only
    // by *error.
    if (xml.hasError())
        *error = xml.errorString();
    return sheets;
}

std::optional<QList<Sheet>> openSheets(const QString &input, const QString &filter,
                                       const QString &outputFolder, QString *error)
{
    const QString fods = convertToFlatOds(input, filter, outputFolder, error);
    if (fods.isEmpty())
        return std::nullopt;
    QList<Sheet> sheets = readFlatOds(fods, error);
    // *error is not cleared on success, so it must be empty when openSheets is called: old text in
    // it would turn a good read into none.
    if (!error->isEmpty())
        return std::nullopt;
    return sheets;
}

} // namespace libreoffice
