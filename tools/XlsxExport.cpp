// The workbook written by our own sheet and zip writers: rows compressed as they are written,
// strings inline, the archive written into the output file as it is made.
#include "tools/XlsxExport.h"

#include "register/PackedRows.h"
#include "register/TicketRecord.h"
#include "tools/OutputStream.h"
#include "tools/RegisterChunks.h"
#include "tools/ToolText.h"
#include "tools/WorkbookFigures.h"
#include "tools/WorkbookSheets.h"
#include "workbook/SpreadsheetRules.h"
#include "workbook/XlsxWorkbook.h"

#include <QDateTime>

#include <functional>
#include <utility>

namespace tools {
namespace {

using workbook::SheetRow;
using workbook::XlsxSheet;
using workbook::ZipWriter;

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
            if (const auto day = workbook::spreadsheetDate(cell)) {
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
    // The tickets' sheet is too large to keep: the first read of the register measures it
    // (its extent, its columns, the styles its rows number) and gathers the figures of the
    // others; its rows are made on the second read, as they go into the file. The summaries
    // of every ticket (those waiting, the clients, the phones) are as large as the register:
    // measured, then made again from the figures as they go into the file.
    WorkbookFigures figures;
    ReceiptLines lines;
    bool ticketsMeasured = false;
    bool readFailed = false;
    const auto writeTickets = [&](XlsxSheet &sheet) {
        sheet.writeHeader(ticketCaptions());
        SheetRow row = 1;
        const bool first = !std::exchange(ticketsMeasured, true);
        ReceiptLines again;
        const bool read = source(
            [&](const RowCells &cells) {
                writeTicket(sheet, row++, cells);
                if (first)
                    figures.addTicket(cells);
            },
            first ? &lines : &again, error);
        readFailed = !read;
        return read;
    };
    const auto visits = [&](WorkbookFigures::VisitKey key) {
        return [&figures, key](XlsxSheet &sheet) {
            writeVisitsSheet(sheet, figures, key);
            return true;
        };
    };
    // The sheets in their order in the workbook.
    workbook::XlsxWorkbook book({
        {.name = ticketsSheetName(), .write = writeTickets, .streamed = true},
        {.name = receiptSheetName(),
         .write =
             [&](XlsxSheet &sheet) {
                 writeReceiptLines(sheet, lines);
                 return true;
             }},
        {.name = monthsSheetName(),
         .write =
             [&](XlsxSheet &sheet) {
                 writeMonthsSheet(sheet, figures);
                 return true;
             },
         .hasChart = true},
        {.name = waitingSheetName(),
         .write =
             [&](XlsxSheet &sheet) {
                 writeWaitingSheet(sheet, figures, now.date());
                 return true;
             },
         .streamed = true},
        {.name = clientsSheetName(),
         .write = visits(WorkbookFigures::VisitKey::ClientPhone),
         .streamed = true},
        {.name = phonesSheetName(),
         .write = visits(WorkbookFigures::VisitKey::Imei),
         .streamed = true},
    });
    if (!book.prepare())
        return false;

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
    if (!book.writeTo(zip, now)) {
        if (readFailed)
            return false;
        // The output's own error when it has one (the system's message for the file), else
        // the zip writer's.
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

// The record's cells decoded into cells, whose strings' buffers are reused from ticket to
// ticket.
void decodeTicketInto(QByteArrayView record, RowCells &cells)
{
    for (int c = 0; c < kColumnCount; ++c)
        decodeInto(fieldBytes(record, c), cells[c]);
}

} // namespace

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
