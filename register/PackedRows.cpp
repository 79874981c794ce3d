// Packed code page 1251 storage of the ticket rows.
#include "register/PackedRows.h"

#include "platform/Cp1251.h"
#include "register/TicketRecord.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tickets {
namespace {

constexpr int kMaxPackedCell = 255; // what one length byte can say

// Appends the code page bytes of text to out; false, with out cut back to its old size, at the
// first character the code page has no byte for (its '?' stands for many characters, so only
// a '?' itself is taken for one).
bool appendRepresentable(QStringView text, QByteArray &out)
{
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char *dst = out.data() + start;
    for (const QChar ch : text) {
        const char byte = platform::cp1251Byte(ch);
        if (byte == '?' && ch != u'?') {
            out.resize(start);
            return false;
        }
        *dst++ = byte;
    }
    return true;
}

} // namespace

// Details about decoding cells into a reused string
//
// A search or a report reads one column of every row, and most of those cells are short. A
// QString made for each cell would be one allocation per cell read; decodeInto() writes into
// the caller's string instead, so a scan allocates once and then only when a cell is longer
// than any before it. QString::resize() keeps the allocated capacity when it shrinks the
// string, which is what makes the reuse work.
//
// That reuse is only sound while the string's data is not shared. QString is implicitly
// shared: a copy taken of the result (a model index's data, a list of matches) refers to the
// same buffer until one of them is written. If the buffer were written through data() while
// shared, the detach in data() would copy the old contents first, wasted work, and resize()
// on a shared string likewise detaches. So a detached string is resized and overwritten in
// place, and a shared one is simply replaced by a new string of the right size, leaving the
// copy its own data untouched.
//
// The code page has exactly one character per byte, so decoding is a table lookup: the 256
// characters are decoded once, through the same Cp1251 conversion as everywhere else, and
// each byte picks its character. The result has as many characters as the cell has bytes,
// which is what lets the byte comparisons below stand for text comparisons.
QStringView decodeInto(QByteArrayView bytes, QString &text)
{
    // Every character of the code page, by its byte.
    static const QString kCharacters = [] {
        QByteArray all(256, Qt::Uninitialized);
        for (int b = 0; b < 256; ++b)
            all[b] = char(b);
        return platform::fromCp1251(all);
    }();
    // A shared string is not written: it is replaced, and its other copies keep their data.
    if (text.isDetached())
        text.resize(bytes.size());
    else
        text = QString(bytes.size(), Qt::Uninitialized);
    QChar *dst = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        dst[i] = kCharacters[static_cast<unsigned char>(bytes[i])];
    return text;
}

CellPattern::CellPattern(QStringView text)
    : m_text(text.toString())
{
    m_representable = appendRepresentable(text, m_bytes);
}

const PackedRows::Slot *PackedRows::slotOf(int column, int row) const
{
    if (column < 0 || column >= kColumnCount || row < 1 || row > storedRows())
        return nullptr;
    const Slot &slot = m_slots[std::size_t(row) - 1];
    return slot.offset == kNoBytes ? nullptr : &slot;
}

const unsigned char *PackedRows::packedCell(const Slot &slot, int column) const
{
    auto cell = reinterpret_cast<const unsigned char *>(m_bytes.constData()) + slot.offset;
    for (int c = 0; c < column; ++c)
        cell += 1 + cell[0];
    return cell;
}

const QString *PackedRows::textCell(int column, int row) const
{
    const auto found = m_texts.find(textKey(column, row));
    return found == m_texts.end() ? nullptr : &found->second;
}

QString PackedRows::text(int column, int row) const
{
    const Slot *slot = slotOf(column, row);
    if (!slot)
        return {};
    if (slot->textCells & (1u << column))
        return *textCell(column, row);
    const unsigned char *cell = packedCell(*slot, column);
    return platform::fromCp1251(QByteArrayView(cell + 1, cell[0]));
}

QStringView PackedRows::textInto(int column, int row, QString &buffer) const
{
    const Slot *slot = slotOf(column, row);
    if (!slot)
        return {};
    if (slot->textCells & (1u << column))
        return *textCell(column, row);
    const unsigned char *cell = packedCell(*slot, column);
    return decodeInto(QByteArrayView(cell + 1, cell[0]), buffer);
}

bool PackedRows::isEmpty(int column, int row) const
{
    const Slot *slot = slotOf(column, row);
    if (!slot)
        return true;
    // A text that is kept as text is never the empty one: that has its bytes.
    return !(slot->textCells & (1u << column)) && packedCell(*slot, column)[0] == 0;
}

bool PackedRows::startsWith(int column, int row, const CellPattern &pattern) const
{
    const qsizetype size = pattern.text().size();
    if (size == 0)
        return true;
    const Slot *slot = slotOf(column, row);
    if (!slot)
        return false;
    if (slot->textCells & (1u << column))
        return textCell(column, row)->startsWith(pattern.text());
    // Every character of a packed cell has its own byte, so a text with a character the code
    // page lacks cannot begin it, and byte for byte is character for character.
    if (!pattern.representable())
        return false;
    const unsigned char *cell = packedCell(*slot, column);
    return cell[0] >= size && cell[1] == static_cast<unsigned char>(pattern.bytes()[0])
        && std::memcmp(cell + 1, pattern.bytes().data(), std::size_t(size)) == 0;
}

bool PackedRows::equals(int column, int row, const CellPattern &pattern) const
{
    const qsizetype size = pattern.text().size();
    const Slot *slot = slotOf(column, row);
    if (!slot)
        return size == 0;
    if (slot->textCells & (1u << column))
        return *textCell(column, row) == pattern.text();
    if (!pattern.representable())
        return false;
    const unsigned char *cell = packedCell(*slot, column);
    return cell[0] == size && std::memcmp(cell + 1, pattern.bytes().data(), std::size_t(size)) == 0;
}

bool PackedRows::pieceEquals(int column, int row, DatePiece piece, const CellPattern &pattern) const
{
    const Slot *slot = slotOf(column, row);
    if (!slot)
        return pattern.text().isEmpty();
    if (slot->textCells & (1u << column))
        return datePiece(QStringView(*textCell(column, row)), piece) == pattern.text();
    if (!pattern.representable())
        return false;
    const unsigned char *cell = packedCell(*slot, column);
    return datePiece(QByteArrayView(cell + 1, cell[0]), piece) == pattern.bytes();
}

void PackedRows::makeStored(int row)
{
    if (std::size_t(row) > m_slots.size())
        m_slots.resize(std::size_t(row));
}

qsizetype PackedRows::packedSize(const Slot &slot) const
{
    const unsigned char *end = packedCell(slot, kColumnCount);
    return end - reinterpret_cast<const unsigned char *>(m_bytes.constData()) - slot.offset;
}

void PackedRows::dropRow(int row)
{
    Slot &slot = m_slots[std::size_t(row) - 1];
    if (slot.offset != kNoBytes)
        m_reclaimable += packedSize(slot);
    for (int c = 0; c < kColumnCount; ++c) {
        if (slot.textCells & (1u << c))
            m_texts.erase(textKey(c, row));
    }
    slot = Slot {};
}

void PackedRows::setRow(int row, const RowCells &cells)
{
    if (row < 1)
        return;
    makeStored(row);
    dropRow(row);
    if (std::all_of(cells.begin(), cells.end(), [](const QString &cell) { return cell.isEmpty(); }))
        return;

    const qsizetype start = m_bytes.size();
    Slot slot;
    slot.offset = std::uint32_t(start);
    for (int c = 0; c < kColumnCount; ++c) {
        const qsizetype lengthAt = m_bytes.size();
        m_bytes.append('\0');
        if (cells[c].size() <= kMaxPackedCell && appendRepresentable(cells[c], m_bytes)) {
            m_bytes[lengthAt] = char(m_bytes.size() - lengthAt - 1);
            continue;
        }
        slot.textCells |= std::uint16_t(1u << c);
        m_texts.emplace(textKey(c, row), cells[c]);
    }
    m_slots[std::size_t(row) - 1] = slot;
    reclaimIfWorthIt();
}

void PackedRows::setCell(int column, int row, QStringView text)
{
    if (column < 0 || column >= kColumnCount || row < 1)
        return;
    RowCells cells;
    for (int c = 0; c < kColumnCount; ++c)
        cells[c] = c == column ? text.toString() : this->text(c, row);
    setRow(row, cells);
}

void PackedRows::setRowFromRecord(int row, const char *record)
{
    if (row < 1)
        return;
    makeStored(row);
    dropRow(row);
    // Space for the longest row is allocated first, so that every field's text is copied as a
    // whole field's worth of bytes: a memcpy of constant size compiles to a few moves, one of
    // the text's own size to a library call. What is copied past a text is overwritten by the
    // next cell or cut off at the end.
    const qsizetype start = m_bytes.size();
    m_bytes.resize(start + kColumnCount * kFieldSize);
    char *const begin = m_bytes.data() + start;
    char *dst = begin;
    int total = 0;
    for (int c = 0; c < kColumnCount; ++c) {
        const char *field = record + c * kFieldSize;
        const auto stored = static_cast<unsigned char>(field[0]);
        const int length = stored < kMaxFieldText ? stored : kMaxFieldText;
        dst[0] = char(length);
        std::memcpy(dst + 1, field + 1, kMaxFieldText);
        dst += 1 + length;
        total += length;
    }
    if (total == 0) {
        m_bytes.resize(start);
        return;
    }
    m_bytes.resize(start + (dst - begin));
    m_slots[std::size_t(row) - 1].offset = std::uint32_t(start);
}

void PackedRows::writeRecordFields(int row, char *record) const
{
    const Slot *slot = slotOf(0, row);
    if (!slot) {
        std::memset(record, 0, kColumnCount * kFieldSize);
        return;
    }
    const auto *const end
        = reinterpret_cast<const unsigned char *>(m_bytes.constData()) + m_bytes.size();
    const unsigned char *cell = packedCell(*slot, 0);
    for (int c = 0; c < kColumnCount; ++c, cell += 1 + cell[0]) {
        char *field = record + c * kFieldSize;
        if (slot->textCells & (1u << c)) {
            const qsizetype length
                = platform::writeCp1251(*textCell(c, row), field + 1, kMaxFieldText);
            field[0] = char(length);
            std::memset(field + 1 + length, 0, std::size_t(kMaxFieldText - length));
            continue;
        }
        const int length = cell[0] < kMaxFieldText ? cell[0] : kMaxFieldText;
        field[0] = char(length);
        // As in reading: copies of a whole field's worth, the bytes after the text cleared by
        // another of fixed size, both reaching into the next field, which is written next. The
        // last field, and a cell too near the end of the buffer, take the exact copies.
        if (c + 1 < kColumnCount && cell + 1 + kMaxFieldText <= end) {
            std::memcpy(field + 1, cell + 1, kMaxFieldText);
            std::memset(field + 1 + length, 0, kMaxFieldText);
        } else {
            std::memcpy(field + 1, cell + 1, std::size_t(length));
            std::memset(field + 1 + length, 0, std::size_t(kMaxFieldText - length));
        }
    }
}

void PackedRows::shiftUp(int first, int last)
{
    if (first < 1 || last < first || first > storedRows())
        return;
    // The rows after the stored ones are empty already and stay so.
    last = std::min(last, storedRows());
    dropRow(first);
    const auto begin = m_slots.begin() + (first - 1);
    std::rotate(begin, begin + 1, m_slots.begin() + last);

    // The cells kept as text follow their rows; they are few, so they are taken out and put
    // back one by one, in row order, each into the place its row has just left.
    auto text = m_texts.lower_bound(textKey(0, first + 1));
    while (text != m_texts.end() && text->first < textKey(0, last + 1)) {
        auto node = m_texts.extract(text++);
        node.key() -= textKey(0, 1);
        m_texts.insert(std::move(node));
    }
}

void PackedRows::trimEmptyTail()
{
    while (!m_slots.empty() && m_slots.back().offset == kNoBytes)
        m_slots.pop_back();
}

void PackedRows::reclaimIfWorthIt()
{
    constexpr qsizetype kLeastWorthReclaiming = 64 * 1024;
    if (m_reclaimable >= kLeastWorthReclaiming && m_reclaimable * 2 >= m_bytes.size())
        reclaim();
}

void PackedRows::reclaim()
{
    // The rows are moved down in the order they lie in the buffer, so each lands at or before
    // where it was, and the buffer is never needed twice.
    std::vector<std::pair<std::uint32_t, std::size_t>> order;
    order.reserve(m_slots.size());
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].offset != kNoBytes)
            order.emplace_back(m_slots[i].offset, i);
    }
    std::sort(order.begin(), order.end());
    qsizetype to = 0;
    for (const auto &[from, index] : order) {
        Slot &slot = m_slots[index];
        const qsizetype size = packedSize(slot);
        std::memmove(m_bytes.data() + to, m_bytes.constData() + from, std::size_t(size));
        slot.offset = std::uint32_t(to);
        to += size;
    }
    m_bytes.resize(to);
    m_bytes.squeeze();
    m_reclaimable = 0;
}

} // namespace tickets
