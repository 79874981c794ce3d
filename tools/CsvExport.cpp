// Writing CSV into one buffer of a fixed size, a cell's bytes in runs.
#include "tools/CsvExport.h"

#include "platform/Cp1251.h"
#include "register/TicketRecord.h"
#include "tools/RegisterInput.h"

#include <cstring>

namespace tools {
namespace {

constexpr qsizetype kBufferSize = 256 * 1024;
// The most one line takes: each cell quoted, with the apostrophe, every byte three in UTF-8.
constexpr qsizetype kLongestLine
    = tickets::kColumnCount * (3 + 3 * tickets::kMaxFieldText) + tickets::kColumnCount + 2;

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
// keeps ASCII as it is, so the bytes tell. A spreadsheet may drop control characters before
// it reads a cell (LibreOffice drops a leading NUL, and then computes "=2+2"), so the
// character that counts is the first one after any leading C0 controls.
bool runsAsFormula(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return false;
    if (bytes.front() == '\t' || bytes.front() == '\r')
        return true;
    qsizetype first = 0;
    while (first < bytes.size() && static_cast<unsigned char>(bytes[first]) < 0x20)
        ++first;
    const QByteArrayView rest = bytes.sliced(first);
    if (rest.isEmpty())
        return false;
    switch (rest.front()) {
    case '=':
    case '@':
        return true;
    case '+':
    case '-':
        // Also the status "-" and the receipt marks "+" and "-", which stay as they are.
        return !isPlainNumber(rest);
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

CsvWriter::CsvWriter(Sink sink)
    : m_sink(std::move(sink))
    , m_buffer(new char[kBufferSize])
    , m_end(m_buffer.get())
    , m_utf8(utf8Table())
{
    reserve(kLongestLine);
    std::memcpy(m_end, "\xEF\xBB\xBF", 3);
    m_end += 3;
    // The captions are short texts of the code page, cells like any other.
    for (int c = 0; c < tickets::kColumnCount; ++c) {
        if (c > 0)
            *m_end++ = ';';
        addCell(platform::toCp1251(QStringView(tickets::kHeaderTexts[c])));
    }
    *m_end++ = '\r';
    *m_end++ = '\n';
}

CsvWriter::~CsvWriter() = default;

QByteArray CsvWriter::exportRegister(const QByteArray &registerBytes)
{
    QByteArray csv;
    // Cyrillic takes two bytes in UTF-8; a ticket holds about 130 characters on average.
    csv.reserve(registerBytes.size() / 3);
    CsvWriter writer([&csv](QByteArrayView bytes) {
        csv.append(bytes);
        return true;
    });
    tickets::forEachTicketRecord(registerBytes, [&](QByteArrayView record) {
        writer.addRecord(record);
        return true;
    });
    writer.finish();
    return csv;
}

void CsvWriter::addRecord(QByteArrayView record)
{
    reserve(kLongestLine);
    for (int c = 0; c < tickets::kColumnCount; ++c) {
        if (c > 0)
            *m_end++ = ';';
        addCell(tickets::fieldBytes(record, c));
    }
    *m_end++ = '\r';
    *m_end++ = '\n';
}

bool CsvWriter::finish()
{
    flush();
    return !m_failed;
}

void CsvWriter::reserve(qsizetype room)
{
    if (m_buffer.get() + kBufferSize - m_end < room)
        flush();
}

void CsvWriter::flush()
{
    const QByteArrayView bytes(m_buffer.get(), m_end - m_buffer.get());
    if (!m_failed && !bytes.isEmpty() && !m_sink(bytes))
        m_failed = true;
    m_end = m_buffer.get();
}

// A cell from its code page bytes, into room made for it: runs of ASCII other than the quote
// as they are, which is their UTF-8, and each other byte through the UTF-8 of its character.
void CsvWriter::addCell(QByteArrayView bytes)
{
    const bool quote = needsQuotes(bytes);
    char *out = m_end;
    if (quote)
        *out++ = '"';
    if (runsAsFormula(bytes))
        *out++ = '\'';
    const char *at = bytes.data();
    const char *const end = at + bytes.size();
    while (at < end) {
        const char *const run = at;
        while (at < end && static_cast<unsigned char>(*at) < 0x80 && *at != '"')
            ++at;
        std::memcpy(out, run, size_t(at - run));
        out += at - run;
        if (at == end)
            break;
        if (*at == '"') {
            *out++ = '"';
            *out++ = '"';
        } else {
            const Utf8Table::Entry &entry = m_utf8.bytes[static_cast<unsigned char>(*at)];
            std::memcpy(out, entry.text, sizeof entry.text);
            out += entry.size;
        }
        ++at;
    }
    if (quote)
        *out++ = '"';
    m_end = out;
}

} // namespace tools
