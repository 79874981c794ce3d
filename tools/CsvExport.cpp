// Writing CSV straight into one buffer: the full register is 65534 lines.
#include "CsvExport.h"

#include "RegisterInput.h"

namespace tools {
namespace {

// A cell is quoted when it holds the separator, a quote or a line break; a quote inside is
// doubled.
bool needsQuotes(QStringView text)
{
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == u';' || c == u'"' || c == u'\r' || c == u'\n')
            return true;
    }
    return false;
}

// UTF-8 of one character. The texts come from code page 1251, so there are no surrogates;
// a lone one, should a caller pass it, is written as the replacement character.
void appendUtf8(char16_t c, QByteArray &out)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

} // namespace

CsvWriter::CsvWriter()
{
    m_out.append("\xEF\xBB\xBF");
    std::array<QStringView, tickets::kColumnCount> captions;
    for (int c = 0; c < tickets::kColumnCount; ++c)
        captions[c] = QStringView(tickets::kHeaderTexts[c]);
    addLine(captions.data());
}

void CsvWriter::addRow(const tickets::RowCells &cells)
{
    std::array<QStringView, tickets::kColumnCount> views;
    for (int c = 0; c < tickets::kColumnCount; ++c)
        views[c] = cells[c];
    addLine(views.data());
}

void CsvWriter::addLine(const QStringView *cells)
{
    for (int c = 0; c < tickets::kColumnCount; ++c) {
        if (c > 0)
            m_out.append(';');
        addCell(cells[c]);
    }
    m_out.append("\r\n");
}

void CsvWriter::addCell(QStringView text)
{
    const bool quote = needsQuotes(text);
    if (quote)
        m_out.append('"');
    for (QChar ch : text) {
        if (ch == u'"')
            m_out.append('"');
        appendUtf8(ch.unicode(), m_out);
    }
    if (quote)
        m_out.append('"');
}

QByteArray CsvWriter::exportRegister(const QByteArray &registerBytes)
{
    CsvWriter writer;
    // Cyrillic takes two bytes in UTF-8; a ticket holds about 130 characters on average.
    writer.m_out.reserve(registerBytes.size() / 3);
    forEachTicketRecord(registerBytes, [&writer](QByteArrayView record) {
        writer.addRow(tickets::decodeRecord(record).cells);
    });
    return writer.m_out;
}

} // namespace tools
