// Writing CSV straight into one buffer: the full register is 65534 lines.
#include "tools/CsvExport.h"

#include "platform/Cp1251.h"
#include "register/TicketRecord.h"
#include "tools/RegisterInput.h"

#include <cstring>

namespace tools {
namespace {

// A cell is quoted when it holds the separator, a quote or a line break; a quote inside is
// doubled.
bool needsQuotes(QByteArrayView bytes)
{
    for (char b : bytes) {
        if (b == ';' || b == '"' || b == '\r' || b == '\n')
            return true;
    }
    return false;
}

// A phone or a number as a shop writes it: digits, spaces, brackets and hyphens, with one
// "+" in front at most. A spreadsheet computes nothing from such a cell.
bool isPlainNumber(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char b = bytes[i];
        const bool plain = (b >= '0' && b <= '9') || b == ' ' || b == '(' || b == ')' || b == '-'
            || (b == '+' && i == 0);
        if (!plain)
            return false;
    }
    return true;
}

// Whether a spreadsheet opening the CSV could take the cell for a formula. The code page
// keeps ASCII as it is, so the bytes tell.
bool runsAsFormula(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return false;
    switch (bytes.front()) {
    case '=':
    case '@':
    case '\t':
    case '\r':
        return true;
    case '+':
    case '-':
        // Also the status "-" and the receipt marks "+" and "-", which stay as they are.
        return !isPlainNumber(bytes);
    default:
        return false;
    }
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

// The UTF-8 of the character of every code page byte, as the program reads the byte.
const CsvWriter::Utf8Table &CsvWriter::utf8Table()
{
    static const Utf8Table table = [] {
        Utf8Table built;
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            QByteArray text;
            appendUtf8(platform::fromCp1251(QByteArrayView(&byte, 1)).at(0).unicode(), text);
            built.bytes[b].size = qint8(text.size());
            std::memcpy(built.bytes[b].text, text.constData(), size_t(text.size()));
        }
        return built;
    }();
    return table;
}

CsvWriter::CsvWriter()
{
    m_out.append("\xEF\xBB\xBF");
    const Utf8Table &utf8 = utf8Table();
    for (int c = 0; c < tickets::kColumnCount; ++c) {
        if (c > 0)
            m_out.append(';');
        addCell(platform::toCp1251(QStringView(tickets::kHeaderTexts[c])), utf8);
    }
    m_out.append("\r\n");
}

QByteArray CsvWriter::exportRegister(const QByteArray &registerBytes)
{
    CsvWriter writer;
    // Cyrillic takes two bytes in UTF-8; a ticket holds about 130 characters on average.
    writer.m_out.reserve(registerBytes.size() / 3);
    const Utf8Table &utf8 = utf8Table();
    tickets::forEachTicketRecord(registerBytes, [&](QByteArrayView record) {
        for (int c = 0; c < tickets::kColumnCount; ++c) {
            if (c > 0)
                writer.m_out.append(';');
            writer.addCell(tickets::fieldBytes(record, c), utf8);
        }
        writer.m_out.append("\r\n");
        return true;
    });
    return writer.m_out;
}

// A cell from its code page bytes: each byte through the UTF-8 of its character.
void CsvWriter::addCell(QByteArrayView bytes, const Utf8Table &utf8)
{
    const bool quote = needsQuotes(bytes);
    if (quote)
        m_out.append('"');
    if (runsAsFormula(bytes))
        m_out.append('\'');
    for (char b : bytes) {
        if (b == '"')
            m_out.append('"');
        const Utf8Table::Entry &entry = utf8.bytes[static_cast<unsigned char>(b)];
        m_out.append(entry.text, entry.size);
    }
    if (quote)
        m_out.append('"');
}

} // namespace tools
