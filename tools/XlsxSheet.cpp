// Writing the cells of a workbook sheet and fitting its columns.
#include "tools/XlsxSheet.h"

#include "platform/TextFormats.h"
#include "tools/XlsxExport.h"

#include <algorithm>
#include <cmath>

namespace tools {
namespace {

constexpr double kWidestColumn = 60;
// Cyrillic letters are a little wider than the digits a column width is counted in.
constexpr double kCharacterWidth = 1.15;
constexpr qsizetype kDateTextLength = 10; // DD.MM.YYYY

bool isXmlControl(QChar ch)
{
    return ch.unicode() < 0x20 && ch != u'\t' && ch != u'\n' && ch != u'\r';
}

lxw_format *numberFormat(lxw_workbook *book, const char *pattern, bool bold = false)
{
    lxw_format *format = workbook_add_format(book);
    format_set_num_format(format, pattern);
    if (bold)
        format_set_bold(format);
    return format;
}

// The characters a number cell shows: its whole part's digits and sign, and for a fraction
// the separator and two decimals.
qsizetype shownWidth(double value, bool fraction)
{
    qsizetype width = value < 0 ? 2 : 1;
    for (double rest = std::fabs(value); rest >= 10; rest /= 10)
        ++width;
    return fraction ? width + 3 : width;
}

// The text with its control characters as escapes, and an underscore that would read as one
// escaped too.
QString escapedText(QStringView text)
{
    QString escaped;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (isXmlControl(ch)) {
            escaped += QStringLiteral("_x%1_").arg(ch.unicode(), 4, 16, QLatin1Char('0'));
        } else if (ch == u'_' && text.mid(i).size() >= 7 && text[i + 1] == u'x'
                   && text[i + 6] == u'_') {
            // A text that already reads as an escape keeps its underscore by escaping it.
            escaped += QStringLiteral("_x005F_");
        } else {
            escaped += ch;
        }
    }
    return escaped;
}

} // namespace

CellFormats::CellFormats(lxw_workbook *book)
    : header(numberFormat(book, "@", true))
    , text(numberFormat(book, "@"))
    , date(numberFormat(book, "DD.MM.YYYY"))
    , month(numberFormat(book, "MM.YYYY"))
    , whole(numberFormat(book, "0"))
    , fraction(numberFormat(book, "0.00"))
{
}

const char *cellTextInto(QStringView text, QByteArray &buffer)
{
    // At most three bytes a UTF-16 unit: a pair of two takes four.
    buffer.resize(3 * text.size());
    auto *out = reinterpret_cast<unsigned char *>(buffer.data());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            // The rare text that needs an escape is made anew, the usual one in this one pass.
            if (unit == u'_' || isXmlControl(QChar(unit))) {
                buffer = escapedText(text).toUtf8();
                return buffer.constData();
            }
            *out++ = static_cast<unsigned char>(unit);
        } else if (unit < 0x800) {
            *out++ = static_cast<unsigned char>(0xC0 | unit >> 6);
            *out++ = static_cast<unsigned char>(0x80 | (unit & 0x3F));
        } else if (!QChar::isSurrogate(unit)) {
            *out++ = static_cast<unsigned char>(0xE0 | unit >> 12);
            *out++ = static_cast<unsigned char>(0x80 | (unit >> 6 & 0x3F));
            *out++ = static_cast<unsigned char>(0x80 | (unit & 0x3F));
        } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size()
                   && text[i + 1].isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(unit, text[++i].unicode());
            *out++ = static_cast<unsigned char>(0xF0 | code >> 18);
            *out++ = static_cast<unsigned char>(0x80 | (code >> 12 & 0x3F));
            *out++ = static_cast<unsigned char>(0x80 | (code >> 6 & 0x3F));
            *out++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
        } else {
            *out++ = '?';
        }
    }
    // Qt keeps the zero byte after the end, and a smaller size keeps the room.
    buffer.truncate(reinterpret_cast<char *>(out) - buffer.data());
    return buffer.constData();
}

QByteArray cellText(QStringView text)
{
    QByteArray bytes;
    cellTextInto(text, bytes);
    return bytes;
}

XlsxSheet::XlsxSheet(lxw_worksheet *sheet, const CellFormats &formats)
    : m_sheet(sheet)
    , m_formats(formats)
{
}

void XlsxSheet::writeHeader(const QStringList &captions)
{
    writeCaptions(0, captions);
    worksheet_freeze_panes(m_sheet, 1, 0);
}

void XlsxSheet::writeCaptions(lxw_row_t row, const QStringList &captions)
{
    for (int c = 0; c < captions.size(); ++c) {
        fitWidth(c, captions[c].size());
        worksheet_write_string(m_sheet, row, lxw_col_t(c), cellTextInto(captions[c], m_cellText),
                               m_formats.header);
    }
}

void XlsxSheet::writeText(lxw_row_t row, int column, QStringView text)
{
    if (text.isEmpty())
        return;
    fitWidth(column, text.size());
    worksheet_write_string(m_sheet, row, lxw_col_t(column), cellTextInto(text, m_cellText),
                           m_formats.text);
}

void XlsxSheet::writeNumber(lxw_row_t row, int column, double value, lxw_format *format)
{
    fitWidth(column, shownWidth(value, format == m_formats.fraction));
    worksheet_write_number(m_sheet, row, lxw_col_t(column), value, format);
}

void XlsxSheet::writeDate(lxw_row_t row, int column, const QDate &date, lxw_format *format)
{
    if (!spreadsheetHoldsDate(date)) {
        writeText(row, column, platform::DateText(date));
        return;
    }
    fitWidth(column, kDateTextLength);
    // A date cell holds the days since 30 December 1899, for the dates from 1901 on that it is
    // written for: the number libxlsxwriter's date call writes, without its longer way there.
    static const qint64 kDayZero = QDate(1899, 12, 30).toJulianDay();
    worksheet_write_number(m_sheet, row, lxw_col_t(column), double(date.toJulianDay() - kDayZero),
                           format);
}

void XlsxSheet::writeDateText(lxw_row_t row, int column, QStringView text)
{
    if (const auto date = spreadsheetDate(text)) {
        writeDate(row, column, *date, m_formats.date);
        return;
    }
    writeText(row, column, text);
}

void XlsxSheet::fitWidth(int column, qsizetype characters)
{
    if (std::size_t(column) >= m_widest.size())
        m_widest.resize(std::size_t(column) + 1, 0);
    m_widest[std::size_t(column)] = std::max(m_widest[std::size_t(column)], characters);
}

void XlsxSheet::finish()
{
    for (std::size_t c = 0; c < m_widest.size(); ++c) {
        const double width = std::min(kWidestColumn, double(m_widest[c]) * kCharacterWidth + 2);
        worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), width, nullptr);
    }
}

} // namespace tools
