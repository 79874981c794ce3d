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

QByteArray cellText(const QString &text)
{
    const bool plain = std::none_of(text.begin(), text.end(),
                                    [](QChar ch) { return isXmlControl(ch) || ch == u'_'; });
    if (plain)
        return text.toUtf8();
    QString escaped;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (isXmlControl(ch)) {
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
        worksheet_write_string(m_sheet, row, lxw_col_t(c), cellText(captions[c]).constData(),
                               m_formats.header);
    }
}

void XlsxSheet::writeText(lxw_row_t row, int column, const QString &text)
{
    if (text.isEmpty())
        return;
    fitWidth(column, text.size());
    worksheet_write_string(m_sheet, row, lxw_col_t(column), cellText(text).constData(),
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
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    lxw_datetime when {year, month, day, 0, 0, 0};
    worksheet_write_datetime(m_sheet, row, lxw_col_t(column), &when, format);
}

void XlsxSheet::writeDateText(lxw_row_t row, int column, const QString &text)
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
