// The workbook through libxlsxwriter in its constant_memory mode (rows written in order,
// strings inline): written in a private temporary folder, then put in place as a whole.
#include "tools/XlsxExport.h"

#include "register/PackedRows.h"
#include "register/TicketRecord.h"
#include "tools/CNumbers.h"
#include "tools/LibraryPath.h"
#include "tools/OutputFile.h"
#include "tools/RegisterChunks.h"
#include "tools/ToolText.h"
#include "tools/WorkbookFigures.h"
#include "tools/WorkbookSheets.h"
#include "tools/XlsxSheet.h"

#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <array>
#include <cstdio>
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

bool isNumberColumn(int column)
{
    return column == colEstimatedPrice || column == colCost || column == colCharged;
}

class Workbook
{
public:
    explicit Workbook(const QByteArray &path, const QByteArray &temporaryFolder)
    {
        lxw_workbook_options options {};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = const_cast<char *>(temporaryFolder.constData());
        m_book = workbook_new_opt(path.constData(), &options);
    }
    ~Workbook()
    {
        if (m_book)
            workbook_close(m_book);
    }
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;
    lxw_workbook *get() const { return m_book; }
    // In constant_memory mode a sheet's rows go to a temporary file of its own as they are
    // written, to be read back when the workbook is closed: nearly a hundred megabytes for a
    // full register, in the C library's block-sized pieces unless the file is given a larger
    // buffer. The file is new, nothing is written to it yet, so its buffer may still be set;
    // the buffer lives as long as this workbook, past its closing.
    void giveRoomToRows(lxw_worksheet *sheet)
    {
        constexpr std::size_t kRowsBuffer = 256 * 1024;
        if (!sheet->optimize_tmpfile)
            return;
        m_rowBuffers.push_back(std::make_unique_for_overwrite<char[]>(kRowsBuffer));
        std::setvbuf(sheet->optimize_tmpfile, m_rowBuffers.back().get(), _IOFBF, kRowsBuffer);
    }
    lxw_error close()
    {
        const lxw_error result = workbook_close(m_book);
        m_book = nullptr;
        return result;
    }

private:
    // Freed with this object, after its destructor has closed the workbook and its files.
    std::vector<std::unique_ptr<char[]>> m_rowBuffers;
    lxw_workbook *m_book = nullptr;
};

void writeTicket(XlsxSheet &sheet, lxw_row_t row, const RowCells &cells)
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
            if (const auto value = spreadsheetWholeNumber(cell)) {
                // The cell shows the very text, so it is as wide as the text.
                sheet.fitWidth(c, cell.size());
                worksheet_write_number(sheet.worksheet(), row, lxw_col_t(c), *value,
                                       sheet.formats().whole);
                continue;
            }
        }
        sheet.writeText(row, c, cell);
    }
}

void writeReceiptLines(lxw_worksheet *sheet, const CellFormats &formats, const ReceiptLines &lines)
{
    XlsxSheet receipt(sheet, formats);
    // The captions of the receipt settings window, bold, beside the lines.
    receipt.writeCaptions(0, {QStringLiteral("Название и адрес Вашей фирмы")});
    receipt.writeText(0, 1, lines.firm);
    receipt.writeCaptions(1, {QStringLiteral("Ф.И.О. мастера")});
    receipt.writeText(1, 1, lines.master);
    receipt.writeCaptions(2, {QStringLiteral("Контактная информация мастера")});
    receipt.writeText(2, 1, lines.contacts);
    receipt.finish();
}

// Gives each ticket of the register to take, in file order, and the receipt lines of the last
// one to *lines; false with a message in *error when the register cannot be read through.
using TicketSource = std::function<bool(const std::function<void(const RowCells &)> &take,
                                        ReceiptLines *lines, QString *error)>;

bool writeWorkbook(const TicketSource &source, const QString &path, const QDate &today,
                   QString *error)
{
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        *error = QStringLiteral("Не удалось создать временную папку для книги");
        return false;
    }
    const QString kBookName = QStringLiteral("book.xlsx");
    const QString bookPath = scratch.filePath(kBookName);
    {
        const CNumbers numbers;
        if (!numbers.active()) {
            *error = QStringLiteral("Не удалось переключить вид чисел для книги");
            return false;
        }
        Workbook book(libraryPath(scratch.path(), kBookName), libraryPath(scratch.path()));
        std::array<lxw_worksheet *, 6> sheets {};
        const QString names[] = {ticketsSheetName(), receiptSheetName(), monthsSheetName(),
                                 waitingSheetName(), clientsSheetName(), phonesSheetName()};
        for (std::size_t i = 0; i < sheets.size() && book.get(); ++i) {
            sheets[i] = workbook_add_worksheet(book.get(), names[i].toUtf8().constData());
            if (!sheets[i])
                break;
            book.giveRoomToRows(sheets[i]);
        }
        if (!sheets.back()) {
            *error = QStringLiteral("Не удалось начать книгу");
            return false;
        }
        const CellFormats formats(book.get());

        // One pass over the register: each ticket goes to its row of the first sheet at once
        // and into the figures of the others, which are written once all are known.
        XlsxSheet tickets(sheets[0], formats);
        QStringList captions;
        for (const char16_t *caption : kHeaderTexts)
            captions << QString::fromUtf16(caption);
        tickets.writeHeader(captions);
        WorkbookFigures figures;
        lxw_row_t row = 1;
        ReceiptLines lines;
        const bool read = source(
            [&](const RowCells &cells) {
                writeTicket(tickets, row++, cells);
                figures.addTicket(cells);
            },
            &lines, error);
        if (!read)
            return false;
        tickets.finish();
        writeReceiptLines(sheets[1], formats, lines);
        XlsxSheet months(sheets[2], formats);
        writeMonthsSheet(book.get(), months, figures);
        XlsxSheet waiting(sheets[3], formats);
        writeWaitingSheet(waiting, figures, today);
        XlsxSheet clients(sheets[4], formats);
        writeVisitsSheet(clients, QString::fromUtf16(kHeaderTexts[colClientPhone]),
                         figures.clients());
        XlsxSheet phones(sheets[5], formats);
        writeVisitsSheet(phones, QString::fromUtf16(kHeaderTexts[colImei]), figures.phones());

        const lxw_error closed = book.close();
        if (closed != LXW_NO_ERROR) {
            *error = QStringLiteral("Не удалось записать книгу: %1")
                         .arg(QString::fromUtf8(lxw_strerror(closed)));
            return false;
        }
    }
    // A workbook is far smaller than the register's text; the bound only keeps a read finite.
    const FileBytes book = readWholeFile(bookPath, qint64(1) << 31);
    if (!book.read()) {
        *error = book.message;
        return false;
    }
    return writeOutput(path, book.bytes, error);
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
    const QStringView digits = text.startsWith(u'-') ? text.mid(1) : text;
    if (digits.isEmpty() || digits.size() > 15 || (digits[0] == u'0' && digits.size() > 1))
        return std::nullopt;
    if (digits.size() != text.size() && digits == u"0")
        return std::nullopt;
    // Fifteen digits are below 2^53: the whole number and its double are the same.
    qint64 value = 0;
    for (QChar ch : digits) {
        if (ch < u'0' || ch > u'9')
            return std::nullopt;
        value = value * 10 + (ch.unicode() - u'0');
    }
    return double(digits.size() == text.size() ? value : -value);
}

bool exportXlsx(const QString &registerPath, const QString &path, const QDate &today,
                QString *error)
{
    const TicketSource source = [&](const auto &take, ReceiptLines *lines, QString *failure) {
        RowCells cells;
        const ChunkedRead read = forEachTicketRecordIn(registerPath, [&](QByteArrayView record) {
            decodeTicketInto(record, cells);
            take(cells);
        });
        if (!read.read) {
            *failure = read.message;
            return false;
        }
        if (const auto header = read.lastTicketRecord.header())
            *lines = header->receiptLines;
        return true;
    };
    return writeWorkbook(source, path, today, error);
}

bool writeXlsx(const RegisterContents &contents, const QString &path, const QDate &today,
               QString *error)
{
    const TicketSource source = [&](const auto &take, ReceiptLines *lines, QString *) {
        for (const RowCells &cells : contents.tickets)
            take(cells);
        *lines = contents.header.receiptLines;
        return true;
    };
    return writeWorkbook(source, path, today, error);
}

} // namespace tools
