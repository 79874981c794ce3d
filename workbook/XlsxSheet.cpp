// Writing the cells of a workbook sheet as the sheet's XML, and fitting its columns.
#include "workbook/XlsxSheet.h"

#include "platform/TextFormats.h"
#include "workbook/SpreadsheetRules.h"

#include <QThread>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <system_error>
#include <utility>

namespace workbook {
namespace {

constexpr double kWidestColumn = 60;
// Cyrillic letters are a little wider than the digits a column width is counted in.
constexpr double kCharacterWidth = 1.15;
constexpr qsizetype kDateTextLength = 10; // DD.MM.YYYY
// Rows are compressed in pieces of about this size, as many at once as there are processors.
constexpr qsizetype kRowsChunk = 1024 * 1024;

// Compressing a chunk at level 1 takes about as long as writing its rows, so a few threads keep
// up with the writing; more would only hold more chunks in memory.
std::size_t compressors()
{
    constexpr int kMostCompressors = 3;
    static const std::size_t count = std::clamp(QThread::idealThreadCount(), 1, kMostCompressors);
    return count;
}
// The column widths as the spreadsheet keeps them: whole pixels of a font whose digits are
// 7 pixels wide, with 5 pixels of padding, in 1/256 of a character.
constexpr double kDigitPixels = 7;
constexpr double kPaddingPixels = 5;

constexpr char kStyleMark = '\x01';

constexpr char kXmlDeclaration[]
    = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

bool isXmlControl(QChar ch)
{
    return ch.unicode() < 0x20 && ch != u'\t' && ch != u'\n' && ch != u'\r';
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

qsizetype codePoints(QByteArrayView utf8)
{
    qsizetype count = 0;
    for (char byte : utf8)
        count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    return count;
}

bool isCSpace(char ch)
{
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

void appendInteger(QByteArray &out, quint64 value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end - digits);
}

void appendEscaped(QByteArray &out, QByteArrayView utf8, bool attribute)
{
    qsizetype plain = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char ch = utf8[i];
        const char *entity = nullptr;
        switch (ch) {
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '"':
            entity = attribute ? "&quot;" : nullptr;
            break;
        case '\r':
            entity = attribute ? nullptr : "_x000D_";
            break;
        default:
            break;
        }
        if (!entity)
            continue;
        out.append(utf8.data() + plain, i - plain);
        out.append(entity);
        plain = i + 1;
    }
    out.append(utf8.data() + plain, utf8.size() - plain);
}

// bytes as a piece of an entry; last ends the entry's deflate stream.
DeflatedPiece deflated(QByteArrayView bytes, bool last)
{
    DeflatedPiece piece;
    piece.append(bytes);
    piece.finish(last);
    return piece;
}

} // namespace

CellFormats::CellFormats()
    // Filled once here and never grown, so pointers into it are never invalidated.
    : m_formats {{"@", true},        {"@", false}, {"DD.MM.YYYY", false},
                 {"MM.YYYY", false}, {"0", false}, {"0.00", false}}
{
    header = &m_formats[0];
    text = &m_formats[1];
    date = &m_formats[2];
    month = &m_formats[3];
    whole = &m_formats[4];
    fraction = &m_formats[5];
}

int CellFormats::styleOf(CellFormat *format)
{
    if (format->styleIndex < 0) {
        m_used.push_back(format);
        format->styleIndex = int(m_used.size()); // 0 is the default style
    }
    return format->styleIndex;
}

QByteArray CellFormats::stylesXml() const
{
    constexpr int kFirstCustomNumberFormat = 164;
    std::vector<QByteArray> numberFormats;
    std::vector<int> numberFormatIds;
    std::vector<bool> fonts {false}; // bold or not, the default font first
    std::vector<int> fontIds;
    for (const CellFormat *format : m_used) {
        auto found = std::find(numberFormats.begin(), numberFormats.end(), format->numberFormat);
        if (found == numberFormats.end())
            found = numberFormats.insert(numberFormats.end(), format->numberFormat);
        numberFormatIds.push_back(kFirstCustomNumberFormat + int(found - numberFormats.begin()));
        auto font = std::find(fonts.begin(), fonts.end(), format->bold);
        if (font == fonts.end())
            font = fonts.insert(fonts.end(), format->bold);
        fontIds.push_back(int(font - fonts.begin()));
    }

    QByteArray xml = kXmlDeclaration;
    xml += "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    if (!numberFormats.empty()) {
        xml += "<numFmts count=\"";
        appendInteger(xml, numberFormats.size());
        xml += "\">";
        for (std::size_t i = 0; i < numberFormats.size(); ++i) {
            xml += "<numFmt numFmtId=\"";
            appendInteger(xml, quint64(kFirstCustomNumberFormat) + i);
            xml += "\" formatCode=\"";
            appendXmlAttribute(xml, numberFormats[i]);
            xml += "\"/>";
        }
        xml += "</numFmts>";
    }
    xml += "<fonts count=\"";
    appendInteger(xml, fonts.size());
    xml += "\">";
    for (bool bold : fonts) {
        xml += bold ? "<font><b/>" : "<font>";
        xml += "<sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/><family val=\"2\"/>"
               "<scheme val=\"minor\"/></font>";
    }
    xml += "</fonts><fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill>"
           "<patternFill patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border>"
           "<left/><right/><top/><bottom/><diagonal/></border></borders><cellStyleXfs "
           "count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
           "</cellStyleXfs><cellXfs count=\"";
    appendInteger(xml, m_used.size() + 1);
    xml += "\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
    for (std::size_t i = 0; i < m_used.size(); ++i) {
        xml += "<xf numFmtId=\"";
        appendInteger(xml, quint64(numberFormatIds[i]));
        xml += "\" fontId=\"";
        appendInteger(xml, quint64(fontIds[i]));
        xml += "\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"";
        xml += fontIds[i] != 0 ? " applyFont=\"1\"/>" : "/>";
    }
    xml += "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
           "builtinId=\"0\"/></cellStyles><dxfs count=\"0\"/><tableStyles count=\"0\" "
           "defaultTableStyle=\"TableStyleMedium9\" defaultPivotStyle=\"PivotStyleLight16\"/>"
           "</styleSheet>";
    return xml;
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
    // QByteArray keeps a zero byte after its end, and resizing it smaller keeps its capacity.
    buffer.truncate(reinterpret_cast<char *>(out) - buffer.data());
    return buffer.constData();
}

QByteArray cellText(QStringView text)
{
    QByteArray bytes;
    cellTextInto(text, bytes);
    return bytes;
}

void appendSheetNumber(QByteArray &out, double value)
{
    // Whole numbers, most of the cells, need no search for the shortest form.
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        if (value < 0)
            out.append('-');
        appendInteger(out, quint64(std::fabs(value)));
        return;
    }
    char text[40];
    const auto end
        = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 16).ptr;
    for (char *c = text; c != end; ++c) {
        if (*c == 'e')
            *c = 'E';
    }
    out.append(text, end - text);
}

void appendXmlText(QByteArray &out, QByteArrayView utf8)
{
    appendEscaped(out, utf8, false);
}

void appendXmlAttribute(QByteArray &out, QByteArrayView utf8)
{
    appendEscaped(out, utf8, true);
}

void appendCellName(QByteArray &out, SheetRow row, int column, bool absolute)
{
    // The row's digits from the middle of the buffer on, the letters and marks backwards
    // before them: at most three letters and two marks.
    char name[32];
    char *const digits = name + 8;
    const char *end = std::to_chars(digits, name + sizeof name, quint64(row) + 1).ptr;
    char *first = digits;
    if (absolute)
        *--first = '$';
    for (int rest = column + 1; rest > 0; rest = (rest - 1) / 26)
        *--first = char('A' + (rest - 1) % 26);
    if (absolute)
        *--first = '$';
    out.append(first, end - first);
}

XlsxSheet::XlsxSheet(CellFormats &formats)
    : m_formats(formats)
{
    m_rowsXml.reserve(kRowsChunk + 64 * 1024);
    m_rowXml.reserve(4096);
}

void XlsxSheet::writeHeader(const QStringList &captions)
{
    writeCaptions(0, captions);
    m_frozenHeader = true;
}

void XlsxSheet::writeCaptions(SheetRow row, const QStringList &captions)
{
    for (int c = 0; c < captions.size(); ++c) {
        fitWidth(c, captions[c].size());
        cellTextInto(captions[c], m_cellText);
        writeTextBytes(row, c, m_cellText, m_formats.header);
    }
}

void XlsxSheet::writeText(SheetRow row, int column, QStringView text)
{
    if (text.isEmpty())
        return;
    fitWidth(column, text.size());
    // An escape is at most seven characters: a shorter text is never too long for a cell, and
    // a measured one needs no UTF-8.
    if (m_measuring && text.size() * 7 <= kLongestCellText) {
        startCell(row, column, m_formats.text);
        return;
    }
    cellTextInto(text, m_cellText);
    writeTextBytes(row, column, m_cellText, m_formats.text);
}

// The sheet's extent counts the cell.
void XlsxSheet::noteCell(SheetRow row, int column)
{
    if (!m_anyCell) {
        m_anyCell = true;
        m_firstRow = m_lastRow = row;
        m_firstColumn = m_lastColumn = column;
    } else {
        m_firstRow = std::min(m_firstRow, row);
        m_lastRow = std::max(m_lastRow, row);
        m_firstColumn = std::min(m_firstColumn, column);
        m_lastColumn = std::max(m_lastColumn, column);
    }
}

bool XlsxSheet::startCell(SheetRow row, int column, CellFormat *format)
{
    noteCell(row, column);
    if (!m_rowOpen || row != m_row) {
        flushRow();
        m_rowOpen = true;
        m_row = row;
        if (!m_measuring) {
            m_rowXml += "<row r=\"";
            appendInteger(m_rowXml, quint64(row) + 1);
            m_rowXml += "\">";
        }
    }
    if (m_measuring) {
        m_rowFormats.push_back(m_formats.slotOf(format));
        return false;
    }
    m_rowXml += "<c r=\"";
    appendCellName(m_rowXml, row, column);
    // The style's number stands as a mark until the row is complete: a control character,
    // which no cell's text holds, and the format's place.
    const char style[] = {'"', ' ', 's', '=', '"', kStyleMark, char(m_formats.slotOf(format)), '"'};
    m_rowXml.append(style, sizeof style);
    return true;
}

void XlsxSheet::flushRow()
{
    if (!m_rowOpen)
        return;
    m_rowOpen = false;
    if (m_measuring) {
        // The styles are numbered as the row's XML would number them, in its cells' order.
        for (int slot : m_rowFormats)
            m_formats.styleOf(m_formats.formatAt(slot));
        m_rowFormats.clear();
        return;
    }
    m_rowXml += "</row>";
    qsizetype plain = 0;
    for (qsizetype mark = m_rowXml.indexOf(kStyleMark); mark >= 0;
         mark = m_rowXml.indexOf(kStyleMark, plain)) {
        m_rowsXml.append(m_rowXml.constData() + plain, mark - plain);
        const int style = m_formats.styleOf(m_formats.formatAt(m_rowXml[mark + 1]));
        appendInteger(m_rowsXml, quint64(style));
        plain = mark + 2;
    }
    m_rowsXml.append(m_rowXml.constData() + plain, m_rowXml.size() - plain);
    m_rowXml.resize(0);
    compressRows(false);
}

void XlsxSheet::writeTextBytes(SheetRow row, int column, QByteArrayView utf8, CellFormat *format)
{
    if (utf8.size() > kLongestCellText && codePoints(utf8) > kLongestCellText) {
        // Left out, as a spreadsheet could not take it; the sheet's extent still counts it.
        noteCell(row, column);
        return;
    }
    if (!startCell(row, column, format))
        return;
    const bool keepSpaces = !utf8.isEmpty() && (isCSpace(utf8.front()) || isCSpace(utf8.back()));
    m_rowXml += keepSpaces ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">"
                           : " t=\"inlineStr\"><is><t>";
    appendXmlText(m_rowXml, utf8);
    m_rowXml += "</t></is></c>";
}

void XlsxSheet::writeNumberCell(SheetRow row, int column, double value, CellFormat *format)
{
    if (!startCell(row, column, format))
        return;
    m_rowXml += "><v>";
    appendSheetNumber(m_rowXml, value);
    m_rowXml += "</v></c>";
}

void XlsxSheet::writeNumber(SheetRow row, int column, double value, CellFormat *format)
{
    fitWidth(column, shownWidth(value, format == m_formats.fraction));
    writeNumberCell(row, column, value, format);
}

void XlsxSheet::writeDate(SheetRow row, int column, const QDate &date, CellFormat *format)
{
    if (!spreadsheetHoldsDate(date)) {
        writeText(row, column, platform::DateText(date));
        return;
    }
    fitWidth(column, kDateTextLength);
    // A date cell holds the days since 30 December 1899, for the dates from 1901 on that it is
    // written for.
    static const qint64 kDayZero = QDate(1899, 12, 30).toJulianDay();
    writeNumberCell(row, column, double(date.toJulianDay() - kDayZero), format);
}

void XlsxSheet::writeDateText(SheetRow row, int column, QStringView text)
{
    if (const auto date = spreadsheetDate(text)) {
        writeDate(row, column, *date, m_formats.date);
        return;
    }
    writeText(row, column, text);
}

void XlsxSheet::writeWholeNumberText(SheetRow row, int column, QStringView text)
{
    if (const auto value = spreadsheetWholeNumber(text)) {
        // The cell shows the very text, so it is as wide as the text.
        fitWidth(column, text.size());
        writeNumberCell(row, column, *value, m_formats.whole);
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

void XlsxSheet::compressRows(bool always)
{
    if (m_rowsXml.isEmpty() || (!always && m_rowsXml.size() < kRowsChunk))
        return;
    while (m_compressing.size() >= compressors())
        takeCompressedPiece();
    const auto compress = [](const QByteArray &xml) {
        return deflated(xml, false);
    };
    // Held by a shared pointer, so that the chunk is still here when std::async throws.
    const auto xml = std::make_shared<const QByteArray>(std::exchange(m_rowsXml, QByteArray()));
    try {
        m_compressing.push_back(
            std::async(std::launch::async, [xml, compress] { return compress(*xml); }));
    } catch (const std::system_error &) {
        // No thread could be started: the chunk is compressed on this thread, after those
        // before it.
        while (!m_compressing.empty())
            takeCompressedPiece();
        addPiece(compress(*xml));
    }
    m_rowsXml.reserve(kRowsChunk + 64 * 1024);
}

void XlsxSheet::takeCompressedPiece()
{
    DeflatedPiece piece = m_compressing.front().get();
    m_compressing.pop_front();
    addPiece(std::move(piece));
}

// A streamed sheet's piece goes into the archive at once and is freed; others are kept.
void XlsxSheet::addPiece(DeflatedPiece piece)
{
    if (!m_stream) {
        m_rowPieces.push_back(std::move(piece));
        return;
    }
    if (!m_streamFailed && !m_stream->addPiece(piece))
        m_streamFailed = true;
}

QByteArray XlsxSheet::headXml() const
{
    QByteArray xml = kXmlDeclaration;
    xml += "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
           "<dimension ref=\"";
    if (!m_anyCell) {
        xml += "A1";
    } else {
        appendCellName(xml, m_firstRow, m_firstColumn);
        if (m_firstRow != m_lastRow || m_firstColumn != m_lastColumn) {
            xml += ':';
            appendCellName(xml, m_lastRow, m_lastColumn);
        }
    }
    xml += "\"/><sheetViews><sheetView ";
    if (m_selected)
        xml += "tabSelected=\"1\" ";
    xml += "workbookViewId=\"0\"";
    if (m_frozenHeader)
        xml += "><pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" "
               "state=\"frozen\"/><selection pane=\"bottomLeft\"/></sheetView>";
    else
        xml += "/>";
    xml += "</sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
    if (!m_widest.empty()) {
        xml += "<cols>";
        for (std::size_t c = 0; c < m_widest.size(); ++c) {
            const double width = std::min(kWidestColumn, double(m_widest[c]) * kCharacterWidth + 2);
            const int pixels = int(width * kDigitPixels + 0.5) + int(kPaddingPixels);
            const double stored = double(int(pixels / kDigitPixels * 256.0)) / 256.0;
            xml += "<col min=\"";
            appendInteger(xml, c + 1);
            xml += "\" max=\"";
            appendInteger(xml, c + 1);
            xml += "\" width=\"";
            appendSheetNumber(xml, stored);
            xml += "\" customWidth=\"1\"/>";
        }
        xml += "</cols>";
    }
    xml += "<sheetData>";
    return xml;
}

qsizetype XlsxSheet::complete()
{
    flushRow();
    compressRows(true);
    while (!m_compressing.empty())
        takeCompressedPiece();
    qsizetype size = 0;
    for (const DeflatedPiece &piece : m_rowPieces)
        size += piece.compressed().size();
    return size;
}

QByteArrayView XlsxSheet::tailXml() const
{
    return m_chart ? QByteArrayView("</sheetData><pageMargins left=\"0.7\" right=\"0.7\" "
                                    "top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
                                    "footer=\"0.3\"/><drawing r:id=\"rId1\"/></worksheet>")
                   : QByteArrayView("</sheetData><pageMargins left=\"0.7\" right=\"0.7\" "
                                    "top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
                                    "footer=\"0.3\"/></worksheet>");
}

bool XlsxSheet::writeTo(ZipWriter &zip, const QByteArray &name)
{
    if (m_written || m_measuring || m_stream)
        return false;
    m_written = true;
    complete();
    const DeflatedPiece head = deflated(headXml(), false);
    const DeflatedPiece tail = deflated(tailXml(), true);
    std::vector<const DeflatedPiece *> pieces {&head};
    for (const DeflatedPiece &piece : m_rowPieces)
        pieces.push_back(&piece);
    pieces.push_back(&tail);
    const bool added = zip.addEntry(name, pieces);
    m_rowPieces.clear(); // in the archive now
    return added;
}

bool XlsxSheet::startStream(ZipWriter &zip, const QByteArray &name, QByteArrayView head)
{
    if (m_written || m_measuring || m_stream || m_anyCell)
        return false;
    m_stream = &zip;
    m_streamFailed = !zip.startEntry(name) || !zip.addPiece(deflated(head, false));
    return !m_streamFailed;
}

bool XlsxSheet::endStream()
{
    if (m_written || !m_stream)
        return false;
    m_written = true;
    complete();
    return !m_streamFailed && m_stream->addPiece(deflated(tailXml(), true)) && m_stream->endEntry();
}

} // namespace workbook
