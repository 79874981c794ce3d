// The workbook through libxlsxwriter: written in a private temporary folder, then put in
// place as a whole.
#include "tools/XlsxExport.h"

#include "tools/OutputFile.h"
#include "tools/ToolText.h"

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <locale.h>

namespace tools {
namespace {

using namespace tickets;

constexpr double kWidestColumn = 60;
// Cyrillic letters are a little wider than the digits a column width is counted in.
constexpr double kCharacterWidth = 1.15;

bool isDateColumn(int column)
{
    return column == colIntakeDate || column == colReturnDate;
}

bool isNumberColumn(int column)
{
    return column == colEstimatedPrice || column == colCost || column == colCharged;
}

// XML 1.0 has no place for the control characters other than tab and line breaks; a field
// of a register not written by the program may hold them. They become the spreadsheet's own
// escape, _xHHHH_, which it shows as the character.
QByteArray cellText(const QString &text)
{
    bool plain = true;
    for (QChar ch : text) {
        if ((ch.unicode() < 0x20 && ch != u'\t' && ch != u'\n' && ch != u'\r') || ch == u'_') {
            plain = false;
            break;
        }
    }
    if (plain)
        return text.toUtf8();
    QString escaped;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch.unicode() < 0x20 && ch != u'\t' && ch != u'\n' && ch != u'\r') {
            escaped += QStringLiteral("_x%1_").arg(ch.unicode(), 4, 16, QLatin1Char('0'));
        } else if (ch == u'_' && QStringView(text).mid(i).size() >= 7 && text[i + 1] == u'x'
                   && text[i + 6] == u'_') {
            // A text that already reads as an escape keeps its underscore by escaping it.
            escaped += QStringLiteral("_x005F_");
        } else {
            escaped += ch;
        }
    }
    return escaped.toUtf8();
}

// libxlsxwriter writes its numbers (column widths, cell values) with printf, which takes the
// decimal separator of the process's locale: under ru_RU a width 9.5 would become "9,5", which
// no spreadsheet reads. The workbook is written in the C locale's numbers, on this thread only.
class CNumbers
{
public:
    CNumbers()
        : m_c(::newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr)))
        , m_previous(m_c ? ::uselocale(m_c) : locale_t(nullptr))
    {
    }
    ~CNumbers()
    {
        if (!m_c)
            return;
        ::uselocale(m_previous);
        ::freelocale(m_c);
    }
    CNumbers(const CNumbers &) = delete;
    CNumbers &operator=(const CNumbers &) = delete;
    bool active() const { return m_c != locale_t(nullptr); }

private:
    locale_t m_c;
    locale_t m_previous;
};

class Workbook
{
public:
    explicit Workbook(const QByteArray &path, const QByteArray &temporaryFolder)
    {
        lxw_workbook_options options {};
        options.constant_memory = LXW_FALSE;
        options.tmpdir = const_cast<char *>(temporaryFolder.constData());
        m_book = workbook_new_opt(path.constData(), &options);
    }
    ~Workbook()
    {
        if (m_book)
            workbook_close(m_book);
    }
    lxw_workbook *get() const { return m_book; }
    lxw_error close()
    {
        const lxw_error result = workbook_close(m_book);
        m_book = nullptr;
        return result;
    }

private:
    lxw_workbook *m_book = nullptr;
};

void writeTickets(lxw_workbook *book, lxw_worksheet *sheet, const RegisterContents &contents)
{
    lxw_format *header = workbook_add_format(book);
    format_set_bold(header);
    format_set_num_format(header, "@");
    lxw_format *text = workbook_add_format(book);
    format_set_num_format(text, "@");
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "DD.MM.YYYY");
    lxw_format *number = workbook_add_format(book);
    format_set_num_format(number, "0");

    std::array<qsizetype, kColumnCount> widest {};
    for (int c = 0; c < kColumnCount; ++c) {
        const QString caption = QString::fromUtf16(kHeaderTexts[c]);
        widest[c] = caption.size();
        worksheet_write_string(sheet, 0, lxw_col_t(c), caption.toUtf8().constData(), header);
    }

    lxw_row_t row = 1;
    for (const RowCells &cells : contents.tickets) {
        for (int c = 0; c < kColumnCount; ++c) {
            const QString &cell = cells[c];
            if (cell.isEmpty())
                continue;
            widest[c] = std::max(widest[c], cell.size());
            if (isDateColumn(c)) {
                if (const auto day = spreadsheetDate(cell)) {
                    lxw_datetime when {day->year(), day->month(), day->day(), 0, 0, 0};
                    worksheet_write_datetime(sheet, row, lxw_col_t(c), &when, date);
                    continue;
                }
            } else if (isNumberColumn(c)) {
                if (const auto value = spreadsheetWholeNumber(cell)) {
                    worksheet_write_number(sheet, row, lxw_col_t(c), *value, number);
                    continue;
                }
            }
            worksheet_write_string(sheet, row, lxw_col_t(c), cellText(cell).constData(), text);
        }
        ++row;
    }

    for (int c = 0; c < kColumnCount; ++c) {
        const double width = std::min(kWidestColumn, double(widest[c]) * kCharacterWidth + 2);
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), width, nullptr);
    }
    worksheet_freeze_panes(sheet, 1, 0);
}

void writeReceiptLines(lxw_workbook *book, lxw_worksheet *sheet, const RegisterContents &contents)
{
    lxw_format *caption = workbook_add_format(book);
    format_set_bold(caption);
    lxw_format *text = workbook_add_format(book);
    format_set_num_format(text, "@");
    // The captions of the receipt settings window.
    const std::array<std::pair<QString, const QString *>, 3> lines = {{
        {QStringLiteral("Название и адрес Вашей фирмы"), &contents.receiptFirm},
        {QStringLiteral("Ф.И.О. мастера"), &contents.receiptMaster},
        {QStringLiteral("Контактная информация мастера"), &contents.receiptContacts},
    }};
    qsizetype widest = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        worksheet_write_string(sheet, lxw_row_t(i), 0, lines[i].first.toUtf8().constData(),
                               caption);
        if (!lines[i].second->isEmpty())
            worksheet_write_string(sheet, lxw_row_t(i), 1, cellText(*lines[i].second).constData(),
                                   text);
        widest = std::max(widest, lines[i].second->size());
    }
    worksheet_set_column(sheet, 0, 0, 32, nullptr);
    worksheet_set_column(sheet, 1, 1, std::min(kWidestColumn, double(widest) * kCharacterWidth + 2),
                         nullptr);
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

std::optional<QDate> spreadsheetDate(QStringView text)
{
    const std::optional<QDate> date = dateOfText(text);
    // Spreadsheet dates begin in 1900, whose first months they count wrongly.
    if (!date || date->year() <= 1900)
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
    for (QChar ch : digits) {
        if (ch < u'0' || ch > u'9')
            return std::nullopt;
    }
    return text.toDouble();
}

bool writeXlsx(const RegisterContents &contents, const QString &path, QString *error)
{
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        *error = QStringLiteral("Не удалось создать временную папку для книги");
        return false;
    }
    const QString bookPath = scratch.filePath(QStringLiteral("book.xlsx"));
    {
        const CNumbers numbers;
        if (!numbers.active()) {
            *error = QStringLiteral("Не удалось переключить вид чисел для книги");
            return false;
        }
        Workbook book(QFile::encodeName(bookPath), QFile::encodeName(scratch.path()));
        lxw_worksheet *tickets = book.get()
            ? workbook_add_worksheet(book.get(), ticketsSheetName().toUtf8().constData())
            : nullptr;
        lxw_worksheet *receipt = tickets
            ? workbook_add_worksheet(book.get(), receiptSheetName().toUtf8().constData())
            : nullptr;
        if (!receipt) {
            *error = QStringLiteral("Не удалось начать книгу");
            return false;
        }
        writeTickets(book.get(), tickets, contents);
        writeReceiptLines(book.get(), receipt, contents);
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

} // namespace tools
