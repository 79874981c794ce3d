// The workbook written by our own sheet and zip writers: rows compressed as they are written,
// strings inline, the archive written into the output file as it is made.
#include "tools/XlsxExport.h"

#include "platform/IntegerText.h"
#include "register/PackedRows.h"
#include "register/TicketRecord.h"
#include "tools/OutputStream.h"
#include "tools/RegisterChunks.h"
#include "tools/ToolText.h"
#include "tools/WorkbookFigures.h"
#include "tools/WorkbookSheets.h"
#include "tools/XlsxParts.h"
#include "tools/XlsxSheet.h"
#include "tools/XlsxTheme.h"

#include <QDateTime>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace tools {
namespace {

using namespace tickets;

bool isDateColumn(int column)
{
    return column == colIntakeDate || column == colReturnDate;
}

// The ticket number too, so that the tickets sort by it as numbers.
bool isNumberColumn(int column)
{
    return column == colTicketNo || column == colEstimatedPrice || column == colCost
        || column == colCharged;
}

void writeTicket(XlsxSheet &sheet, SheetRow row, const RowCells &cells)
{
    for (int c = 0; c < kColumnCount; ++c) {
        const QString &cell = cells[c];
        if (cell.isEmpty())
            continue;
        if (isDateColumn(c)) {
            if (const auto day = spreadsheetDate(cell)) {
                sheet.writeDate(row, c, *day, sheet.formats().date);
                continue;
            }
        } else if (isNumberColumn(c)) {
            sheet.writeWholeNumberText(row, c, cell);
            continue;
        }
        sheet.writeText(row, c, cell);
    }
}

void writeReceiptLines(XlsxSheet &receipt, const ReceiptLines &lines)
{
    // The captions of the receipt settings window, bold, beside the lines.
    receipt.writeCaptions(0, {QStringLiteral("Название и адрес Вашей фирмы")});
    receipt.writeText(0, 1, lines.firm);
    receipt.writeCaptions(1, {QStringLiteral("Ф.И.О. мастера")});
    receipt.writeText(1, 1, lines.master);
    receipt.writeCaptions(2, {QStringLiteral("Контактная информация мастера")});
    receipt.writeText(2, 1, lines.contacts);
}

// Gives each ticket of the register to take, in file order, and the receipt lines of the last
// one to *lines; false with a message in *error when the register cannot be read through. It
// is called twice, and the second time must give what the first gave: otherwise it says so.
using TicketSource = std::function<bool(const std::function<void(const RowCells &)> &take,
                                        ReceiptLines *lines, QString *error)>;

QStringList ticketCaptions()
{
    QStringList captions;
    for (const char16_t *caption : kHeaderTexts)
        captions << QString::fromUtf16(caption);
    return captions;
}

bool writeWorkbook(const TicketSource &source, const QString &path, const QDateTime &now,
                   QString *error)
{
    const QStringList names = {ticketsSheetName(), receiptSheetName(), monthsSheetName(),
                               waitingSheetName(), clientsSheetName(), phonesSheetName()};
    CellFormats formats;
    std::vector<std::unique_ptr<XlsxSheet>> sheets;
    for (qsizetype i = 0; i < names.size(); ++i)
        sheets.push_back(std::make_unique<XlsxSheet>(formats));
    sheets[0]->select();

    // The tickets' sheet is too large to keep: the first read of the register measures it
    // (its extent, its columns, the styles its rows number) and gathers the figures of the
    // others; its rows are made on the second read, as they go into the file.
    XlsxSheet &measured = *sheets[0];
    measured.measureOnly();
    measured.writeHeader(ticketCaptions());
    WorkbookFigures figures;
    SheetRow row = 1;
    ReceiptLines lines;
    const bool read = source(
        [&](const RowCells &cells) {
            writeTicket(measured, row++, cells);
            figures.addTicket(cells);
        },
        &lines, error);
    if (!read)
        return false;
    // The summaries of every ticket (those waiting, the clients, the phones) are as large as
    // the register: measured now and made again as they go into the file, from the figures.
    const auto writeSummary = [&](int index, XlsxSheet &sheet) {
        if (index == 3)
            writeWaitingSheet(sheet, figures, now.date());
        else
            writeVisitsSheet(sheet, figures,
                             index == 4 ? WorkbookFigures::VisitKey::ClientPhone
                                        : WorkbookFigures::VisitKey::Imei);
    };
    constexpr int kFirstSummary = 3;
    writeReceiptLines(*sheets[1], lines);
    const std::optional<ColumnChart> chart = writeMonthsSheet(*sheets[2], figures);
    for (int i = kFirstSummary; i < int(sheets.size()); ++i) {
        sheets[std::size_t(i)]->measureOnly();
        writeSummary(i, *sheets[std::size_t(i)]);
    }
    for (const auto &sheet : sheets)
        sheet->complete();

    OutputStream output(path);
    if (!output.open()) {
        *error = output.error();
        return false;
    }
    ZipWriter zip([&output](QByteArrayView bytes) { return output.write(bytes); }, now,
                  output.rewritable()
                      ? ZipWriter::Rewriter([&output](quint64 offset, QByteArrayView bytes) {
                            return output.writeAt(offset, bytes);
                        })
                      : ZipWriter::Rewriter());
    const int sheetCount = int(names.size());
    const auto sheetName = [](int i) {
        return "xl/worksheets/sheet" + QByteArray::number(i + 1) + ".xml";
    };
    bool written
        = zip.addEntry("[Content_Types].xml", contentTypesXml(sheetCount, chart.has_value()))
        && zip.addEntry("_rels/.rels", packageRelationshipsXml())
        && zip.addEntry("xl/_rels/workbook.xml.rels", workbookRelationshipsXml(sheetCount));

    XlsxSheet tickets(formats);
    written = written && tickets.startStream(zip, "xl/worksheets/sheet1.xml", measured.headXml());
    if (written) {
        tickets.writeHeader(ticketCaptions());
        row = 1;
        ReceiptLines again;
        written = source([&](const RowCells &cells) { writeTicket(tickets, row++, cells); }, &again,
                         error);
        if (!written)
            return false;
        written = tickets.endStream();
    }
    for (int i = 1; i < kFirstSummary && written; ++i)
        written = sheets[std::size_t(i)]->writeTo(zip, sheetName(i));
    for (int i = kFirstSummary; i < sheetCount && written; ++i) {
        XlsxSheet summary(formats);
        written = summary.startStream(zip, sheetName(i), sheets[std::size_t(i)]->headXml());
        if (written) {
            writeSummary(i, summary);
            written = summary.endStream();
        }
    }
    written = written && zip.addEntry("xl/workbook.xml", workbookXml(names));
    if (chart) {
        written = written && zip.addEntry("xl/charts/chart1.xml", chartXml(*chart))
            && zip.addEntry("xl/drawings/drawing1.xml", drawingXml(*chart));
    }
    written = written && zip.addEntry("xl/theme/theme1.xml", QByteArrayView(kWorkbookTheme))
        && zip.addEntry("xl/styles.xml", formats.stylesXml());
    if (chart) {
        written = written
            && zip.addEntry("xl/worksheets/_rels/sheet3.xml.rels", sheetDrawingRelationshipsXml())
            && zip.addEntry("xl/drawings/_rels/drawing1.xml.rels", drawingRelationshipsXml());
    }
    written = written && zip.addEntry("docProps/core.xml", coreXml(now.toUTC()))
        && zip.addEntry("docProps/app.xml", documentPropertiesXml(names)) && zip.finish();
    if (!written) {
        // A file that could not be written says why in the file's own words.
        *error = !output.error().isEmpty()
            ? output.error()
            : QStringLiteral("Не удалось записать книгу: %1").arg(zip.errorText());
        return false;
    }
    if (!output.commit()) {
        *error = output.error();
        return false;
    }
    return true;
}

// The record's cells decoded into cells, whose strings' room is reused from ticket to ticket.
void decodeTicketInto(QByteArrayView record, RowCells &cells)
{
    for (int c = 0; c < kColumnCount; ++c)
        decodeInto(fieldBytes(record, c), cells[c]);
}

} // namespace

QString ticketsSheetName()
{
    return QStringLiteral("Квитанции");
}

QString receiptSheetName()
{
    return QStringLiteral("Настройка квитанции");
}

bool spreadsheetHoldsDate(const QDate &date)
{
    return date.isValid() && date.year() > 1900;
}

std::optional<QDate> spreadsheetDate(QStringView text)
{
    const std::optional<QDate> date = dateOfText(text);
    if (!date || !spreadsheetHoldsDate(*date))
        return std::nullopt;
    return date;
}

std::optional<double> spreadsheetWholeNumber(QStringView text)
{
    // Fifteen digits are below 2^53: the whole number and its double are the same.
    constexpr qint64 kLargest = 999'999'999'999'999;
    const std::optional<qint64> value
        = platform::readWholeNumber(text, platform::NumberForm::Shown, kLargest);
    if (!value)
        return std::nullopt;
    return double(*value);
}

bool exportXlsx(const QString &registerPath, const QString &path, const QDateTime &now,
                QString *error)
{
    const RegisterRecords records(registerPath);
    std::optional<ChunkedRead> first;
    const TicketSource source = [&](const auto &take, ReceiptLines *lines, QString *failure) {
        RowCells cells;
        const ChunkedRead read = records.forEach(
            [&](QByteArrayView record) {
                decodeTicketInto(record, cells);
                take(cells);
            },
            true);
        if (!read.read) {
            *failure = read.message;
            return false;
        }
        // Written in place while it was read: the workbook would not be of one register.
        if (first && (first->crc != read.crc || first->recordBytes != read.recordBytes)) {
            *failure = QStringLiteral("База %1 изменилась, пока её выгружали; выгрузите её ещё раз")
                           .arg(quoted(registerPath));
            return false;
        }
        first = read;
        if (const auto header = read.lastTicketRecord.header())
            *lines = header->receiptLines;
        return true;
    };
    return writeWorkbook(source, path, now, error);
}

bool writeXlsx(const RegisterContents &contents, const QString &path, const QDateTime &now,
               QString *error)
{
    const TicketSource source = [&](const auto &take, ReceiptLines *lines, QString *) {
        for (const RowCells &cells : contents.tickets)
            take(cells);
        *lines = contents.header.receiptLines;
        return true;
    };
    return writeWorkbook(source, path, now, error);
}

} // namespace tools
