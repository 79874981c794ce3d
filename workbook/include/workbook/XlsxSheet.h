// One worksheet of an .xlsx workbook: a bold header row frozen in view (a pane split below it),
// texts as text cells, numbers and dates as number and date cells, and every column as wide
// as its longest text. Rows are written top to bottom, each cell's XML compressed as it is
// written; the sheet's head (its extent and column widths) is made once the last row is known.
// A sheet too large to keep is written twice: first measured, which makes no XML but gives
// its head and numbers its styles, then streamed into the archive under that head.
#pragma once

#include "workbook/ZipWriter.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <deque>
#include <future>
#include <optional>
#include <utility>
#include <vector>

namespace workbook {

using SheetRow = quint32; // 0-based, as the sheet's rows are counted here

// A spreadsheet cell holds at most this many characters; a longer text is left out.
inline constexpr qsizetype kLongestCellText = 32767;

// A column chart of one column of a sheet against its first, over a run of rows, placed from
// a cell of the sheet and scaled from the usual chart size.
struct ColumnChart
{
    QString title;
    QString sheetName; // of the sheet whose cells it draws

    SheetRow firstRow = 0;
    SheetRow lastRow = 0;
    int categoryColumn = 0;
    int valueColumn = 0;
    QByteArray categoryFormat;
    SheetRow anchorRow = 0;
    int anchorColumn = 0;
    double xScale = 1;
    double yScale = 1;
};

// A cell format: a number format and whether the text is bold. A format gets its number in
// the workbook's styles when a cell first uses it, as the styles list only those in use.
struct CellFormat
{
    QByteArray numberFormat;
    bool bold = false;
    int styleIndex = -1; // not used yet
};

// The cell formats of one workbook, made once and shared by its sheets.
class CellFormats
{
public:
    CellFormats();
    CellFormats(const CellFormats &) = delete;
    CellFormats &operator=(const CellFormats &) = delete;

    CellFormat *header;
    CellFormat *text;
    CellFormat *date; // DD.MM.YYYY
    CellFormat *month; // MM.YYYY
    CellFormat *whole; // whole numbers
    CellFormat *fraction; // an average

    // The format's number in the styles, given to it on its first use.
    int styleOf(CellFormat *format);
    // A format by its place among these, and its place: a short name for it in a row's XML.
    CellFormat *formatAt(int slot) { return &m_formats[std::size_t(slot)]; }
    int slotOf(const CellFormat *format) const { return int(format - m_formats.data()); }
    // xl/styles.xml of the formats used so far.
    QByteArray stylesXml() const;

private:
    std::vector<CellFormat> m_formats;
    std::vector<const CellFormat *> m_used; // in the order of first use
};

// A text made fit for a cell, in UTF-8: XML has no place for most control characters, which
// become the spreadsheet's own escape _xHHHH_ that it shows as the character. A lone surrogate
// becomes "?", as in QString::toUtf8.
QByteArray cellText(QStringView text);
// The same into buffer, whose capacity is reused from cell to cell; the text ends with a zero byte
// and stays valid until buffer changes.
const char *cellTextInto(QStringView text, QByteArray &buffer);

// A number as the sheet's XML writes it: up to 16 significant digits, the C locale's point.
void appendSheetNumber(QByteArray &out, double value);
// Bytes of UTF-8 text as XML character data: &, < and > as entities, a carriage return as the
// spreadsheet's _x000D_ escape.
void appendXmlText(QByteArray &out, QByteArrayView utf8);
// The same for an attribute value, whose quotes are escaped too.
void appendXmlAttribute(QByteArray &out, QByteArrayView utf8);
// A cell's column letters and row number, such as "AB12"; with absolute, "$AB$12".
void appendCellName(QByteArray &out, SheetRow row, int column, bool absolute = false);

class XlsxSheet
{
public:
    explicit XlsxSheet(CellFormats &formats);

    // The bold header row; the sheet's rows below it scroll under it.
    void writeHeader(const QStringList &captions);
    // A bold row of captions further down, such as the head of a block.
    void writeCaptions(SheetRow row, const QStringList &captions);

    void writeText(SheetRow row, int column, QStringView text);
    void writeNumber(SheetRow row, int column, double value, CellFormat *format);
    void writeWhole(SheetRow row, int column, double value)
    {
        writeNumber(row, column, value, m_formats.whole);
    }
    // A date cell when the spreadsheet can hold the date, else its date text DD.MM.YYYY.
    void writeDate(SheetRow row, int column, const QDate &date, CellFormat *format);
    // A date cell when text is a date a spreadsheet can hold, else text as it stands.
    void writeDateText(SheetRow row, int column, QStringView text);
    // A whole-number cell when text is a whole number the cell shows as the very same text,
    // else text as it stands.
    void writeWholeNumberText(SheetRow row, int column, QStringView text);
    // A number cell without fitting its column: the caller has made it as wide as it shows.
    void writeNumberCell(SheetRow row, int column, double value, CellFormat *format);
    // Widens a column as for a cell of width characters (a number, a date).
    void fitWidth(int column, qsizetype characters);

    // The sheet shows chart, in the drawing of its relationship rId1.
    void showChart(ColumnChart chart) { m_chart = std::move(chart); }
    const std::optional<ColumnChart> &chart() const { return m_chart; }
    // The sheet is the workbook's selected tab when it is opened.
    void select() { m_selected = true; }
    // After the last row: completes it and waits for all rows to be compressed; their
    // compressed size. A row's styles are numbered once it is complete, so the sheets are
    // completed in their order once all are written, as the spreadsheets number them.
    qsizetype complete();
    // Writes the finished sheet as the entry name of zip.
    bool writeTo(ZipWriter &zip, const QByteArray &name);

    // From now on the cells only count for the head and the styles: no XML is made.
    void measureOnly() { m_measuring = true; }
    // The sheet's XML up to its first row, from the cells written so far.
    QByteArray headXml() const;
    // Starts the entry name of zip with head, the headXml() of the same cells measured; the
    // rows then go into it as they are compressed, in order, and are not kept. The styles the
    // rows use must have their numbers already.
    bool startStream(ZipWriter &zip, const QByteArray &name, QByteArrayView head);
    // After the last row: the rest of the rows and the sheet's end, and the entry is complete.
    bool endStream();

    CellFormats &formats() const { return m_formats; }

private:
    void noteCell(SheetRow row, int column);
    // False while measuring: the cell is counted, and no XML is wanted.
    bool startCell(SheetRow row, int column, CellFormat *format);
    void writeTextBytes(SheetRow row, int column, QByteArrayView utf8, CellFormat *format);
    void flushRow();
    void compressRows(bool always);
    void takeCompressedPiece();
    void addPiece(DeflatedPiece piece);
    QByteArrayView tailXml() const;

    CellFormats &m_formats;
    std::vector<qsizetype> m_widest; // characters, by column
    QByteArray m_cellText; // the UTF-8 of the cell being written
    // The row being written, whose cells' styles are numbered once it is complete, as the
    // spreadsheet programs number them: by first use in the rows as they are completed.
    QByteArray m_rowXml;
    QByteArray m_rowsXml; // complete rows not yet compressed
    // The rows' XML is compressed a chunk at a time on other threads while the next rows are
    // written, each chunk a piece of the sheet's entry: done ones in order, then those in work.
    std::vector<DeflatedPiece> m_rowPieces;
    std::deque<std::future<DeflatedPiece>> m_compressing;
    bool m_rowOpen = false;
    SheetRow m_row = 0;
    bool m_anyCell = false;
    SheetRow m_firstRow = 0, m_lastRow = 0;
    int m_firstColumn = 0, m_lastColumn = 0;
    bool m_frozenHeader = false;
    std::optional<ColumnChart> m_chart;
    bool m_selected = false;
    bool m_written = false;
    bool m_measuring = false;
    std::vector<int> m_rowFormats; // while measuring: the format slots of the row's cells
    ZipWriter *m_stream = nullptr; // the archive the rows go into as they are compressed
    bool m_streamFailed = false;
};

} // namespace workbook
