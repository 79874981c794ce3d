// One sheet of the workbook as the shop reads it: a bold header row that stays in view,
// texts as text cells, numbers and dates as number and date cells, and every column as wide
// as its longest text. Rows are written top to bottom, as libxlsxwriter's constant_memory
// mode needs.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <xlsxwriter.h>

#include <vector>

namespace tools {

// The cell formats of one workbook, made once and shared by its sheets.
struct CellFormats
{
    explicit CellFormats(lxw_workbook *book);

    lxw_format *header;
    lxw_format *text;
    lxw_format *date; // DD.MM.YYYY
    lxw_format *month; // MM.YYYY
    lxw_format *whole; // whole numbers
    lxw_format *fraction; // an average
};

// A text made fit for a cell, in UTF-8: XML has no place for most control characters, which
// become the spreadsheet's own escape _xHHHH_ that it shows as the character. A lone surrogate
// becomes "?", as in QString::toUtf8.
QByteArray cellText(QStringView text);
// The same into buffer, whose room is reused from cell to cell; the text ends with a zero byte
// and stays valid until buffer changes.
const char *cellTextInto(QStringView text, QByteArray &buffer);

class XlsxSheet
{
public:
    XlsxSheet(lxw_worksheet *sheet, const CellFormats &formats);

    // The bold header row; the sheet's rows below it scroll under it.
    void writeHeader(const QStringList &captions);
    // A bold row of captions further down, such as the head of a block.
    void writeCaptions(lxw_row_t row, const QStringList &captions);

    void writeText(lxw_row_t row, int column, QStringView text);
    void writeNumber(lxw_row_t row, int column, double value, lxw_format *format);
    void writeWhole(lxw_row_t row, int column, double value)
    {
        writeNumber(row, column, value, m_formats.whole);
    }
    // A date cell when the spreadsheet can hold the date, else its date text DD.MM.YYYY.
    void writeDate(lxw_row_t row, int column, const QDate &date, lxw_format *format);
    // A date cell when text is a date a spreadsheet can hold, else text as it stands.
    void writeDateText(lxw_row_t row, int column, QStringView text);
    // Widens a column as for a cell of width characters (a number, a date).
    void fitWidth(int column, qsizetype characters);

    // Sets the widths the cells need; after the last row.
    void finish();

    lxw_worksheet *worksheet() const { return m_sheet; }
    const CellFormats &formats() const { return m_formats; }

private:
    lxw_worksheet *m_sheet;
    const CellFormats &m_formats;
    std::vector<qsizetype> m_widest; // characters, by column
    QByteArray m_cellText; // the UTF-8 of the cell being written
};

} // namespace tools
