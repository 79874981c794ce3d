// The zip container of the workbook: local headers, raw deflate at level 1, and the central
// directory, as every spreadsheet and unzip(1) reads it.
#include "workbook/ZipWriter.h"

#include <QDateTime>

#include <array>
#include <limits>

namespace workbook {
namespace {

// Compresses bytes into raw deflate pieces and joins such pieces into the entries of a zip that
// goes out through a sink. A DeflatedPiece takes append() calls and then one finish(); the writer
// takes finished pieces together in addEntry(), or one by one between startEntry() and endEntry()
// when the totals are not known beforehand. Both ways record an Entry, from which
// ZipWriter::finish() makes the central directory. m_offset counts the bytes the sink has taken
// and so gives each entry its place, and m_failed, once set, makes later calls return false.
constexpr int kLevel = 1;
constexpr int kWindowBits = -15; // raw deflate, as zip entries hold it
constexpr int kMemoryLevel = 8;
constexpr qsizetype kOutputRoom = 64 * 1024;
constexpr quint64 kLargest32 = std::numeric_limits<quint32>::max();
constexpr quint16 kVersion = 20; // 2.0: deflate
constexpr quint16 kDeflated = 8;
constexpr quint16 kSizesFollow = 1 << 3; // the general-purpose flag of a data descriptor

// Zip numbers have their low byte first on every machine: 20 goes out as the bytes 14 00 in hex.
void putLe16(QByteArray &out, quint16 value)
{
    out.append(char(value & 0xFF));
    out.append(char(value >> 8));
}

void putLe32(QByteArray &out, quint32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char(value >> shift & 0xFF));
}

} // namespace

// The z_stream is on the heap because zlib's state points back to it: moving a piece moves the
// pointer and leaves the stream at its address.
DeflatedPiece::DeflatedPiece()
    : m_stream(std::make_unique<z_stream>())
{
    *m_stream = {};
    m_crc = quint32(crc32(0, nullptr, 0));
    m_failed = deflateInit2(m_stream.get(), kLevel, Z_DEFLATED, kWindowBits, kMemoryLevel,
                            Z_DEFAULT_STRATEGY)
        != Z_OK;
    if (m_failed)
        m_stream.reset();
}

DeflatedPiece::~DeflatedPiece()
{
    if (m_stream)
        deflateEnd(m_stream.get());
}

DeflatedPiece::DeflatedPiece(DeflatedPiece &&) noexcept = default;
DeflatedPiece &DeflatedPiece::operator=(DeflatedPiece &&other) noexcept
{
    if (this != &other) {
        // The stream being replaced may be unfinished, and unique_ptr would free the z_stream but
        // not the memory zlib holds behind it.
        if (m_stream)
            deflateEnd(m_stream.get());
        m_stream = std::move(other.m_stream);
        m_compressed = std::move(other.m_compressed);
        m_crc = other.m_crc;
        m_size = other.m_size;
        m_failed = other.m_failed;
        m_finished = other.m_finished;
    }
    return *this;
}

void DeflatedPiece::append(QByteArrayView bytes)
{
    if (m_failed || m_finished || bytes.isEmpty())
        return;
    // The CRC and m_size cover the bytes before compression, which is what a zip entry records.
    m_crc = quint32(
        crc32_z(m_crc, reinterpret_cast<const Bytef *>(bytes.data()), z_size_t(bytes.size())));
    m_size += quint64(bytes.size());
    m_stream->next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    m_stream->avail_in = uInt(bytes.size());
    deflateInput(Z_NO_FLUSH);
}

// Each piece is a deflate stream of its own with no references into earlier pieces, so pieces can
// be made independently and joined. A sync flush ends a piece on a byte boundary without a final
// block, so another can follow; Z_FINISH writes the final block, so only an entry's last piece may
// pass last as true.
void DeflatedPiece::finish(bool last)
{
    if (m_failed || m_finished)
        return;
    m_stream->next_in = nullptr;
    m_stream->avail_in = 0;
    deflateInput(last ? Z_FINISH : Z_SYNC_FLUSH);
    m_finished = true;
    deflateEnd(m_stream.get());
    m_stream.reset();
}

void DeflatedPiece::deflateInput(int flush)
{
    for (;;) {
        const qsizetype used = m_compressed.size();
        // Doubling keeps the copying down for long input. With 60000 bytes used of a capacity of
        // 65536, only 5536 are free, so it reserves the larger of 131072 and 125536.
        if (m_compressed.capacity() - used < kOutputRoom)
            m_compressed.reserve(std::max(2 * m_compressed.capacity(), used + kOutputRoom));
        // deflate() writes straight into the array, so the array is first stretched over its whole
        // capacity and then cut back to what was really filled.
        m_compressed.resize(m_compressed.capacity());
        m_stream->next_out = reinterpret_cast<Bytef *>(m_compressed.data() + used);
        m_stream->avail_out = uInt(m_compressed.size() - used);
        const int result = deflate(m_stream.get(), flush);
        m_compressed.truncate(m_compressed.size() - qsizetype(m_stream->avail_out));
        if (result == Z_STREAM_ERROR) {
            m_failed = true;
            return;
        }
        // A full output buffer can mean that zlib still holds bytes back, so a flush is done only
        // when the input is used up and room is left over. Z_FINISH has its own end signal.
        if (flush == Z_FINISH ? result == Z_STREAM_END
                              : m_stream->avail_in == 0 && m_stream->avail_out != 0)
            return;
    }
}

ZipWriter::ZipWriter(Sink sink, const QDateTime &time, Rewriter rewrite)
    : m_sink(std::move(sink))
    , m_rewrite(std::move(rewrite))
{
    // The entries' time, as a zip keeps it: local time in two-second steps, from 1980 on.
    const QDate day = time.date();
    const QTime clock = time.time();
    // Hours take the top 5 bits, minutes 6 and halved seconds 5: 14:35:51 becomes 14 << 11 | 35 <<
    // 5 | 25 = 29817, read back as 14:35:50.
    m_dosTime = quint16(clock.hour() << 11 | clock.minute() << 5 | clock.second() / 2);
    // The year has 7 bits counted from 1980, hence 2107 as the last; a date outside that range is
    // stored as 1 January 1980.
    m_dosDate = day.year() >= 1980 && day.year() <= 2107
        ? quint16((day.year() - 1980) << 9 | day.month() << 5 | day.day())
        : quint16(1 << 5 | 1);
}

bool ZipWriter::fail(const QString &error)
{
    m_failed = true;
    m_error = error;
    return false;
}

bool ZipWriter::put(QByteArrayView bytes)
{
    if (!m_sink(bytes))
        return fail(QStringLiteral("не удалось вывести архив"));
    // Moves on only after the sink has accepted the bytes, so that later offsets match the output.
    m_offset += quint64(bytes.size());
    return true;
}

// The length is 30 bytes plus the name whatever the values are, which lets endEntry() write the
// header over the one from startEntry().
QByteArray ZipWriter::localHeader(const Entry &entry) const
{
    QByteArray header;
    putLe32(header, 0x04034b50);
    putLe16(header, kVersion);
    putLe16(header, entry.descriptor ? kSizesFollow : 0);
    putLe16(header, kDeflated);
    putLe16(header, m_dosTime);
    putLe16(header, m_dosDate);
    // With a data descriptor, the header's CRC and sizes are zero.
    putLe32(header, entry.descriptor ? 0 : entry.crc);
    putLe32(header, entry.descriptor ? 0 : quint32(entry.compressedSize));
    putLe32(header, entry.descriptor ? 0 : quint32(entry.size));
    putLe16(header, quint16(entry.name.size()));
    putLe16(header, 0); // no extra field
    header += entry.name;
    return header;
}

// The header and directory fields for these three values have 32 bits, and a larger value would be
// cut off silently by the casts.
bool ZipWriter::sizesFit(const Entry &entry)
{
    if (entry.size > kLargest32 || entry.compressedSize > kLargest32 || m_offset > kLargest32)
        return fail(QStringLiteral("книга больше, чем вмещает zip без zip64"));
    return true;
}

bool ZipWriter::addEntry(const QByteArray &name, const std::vector<const DeflatedPiece *> &pieces)
{
    if (m_failed || m_finished || m_entryOpen)
        return false;
    Entry entry {name, quint32(crc32(0, nullptr, 0)), 0, 0, m_offset, false};
    // The totals are gathered before anything is put out, so this header is complete at once and
    // needs neither a descriptor nor a rewrite.
    for (const DeflatedPiece *piece : pieces) {
        if (piece->failed())
            return fail(QStringLiteral("не удалось сжать часть книги"));
        // Joins the checksums from the piece's length alone, without reading its uncompressed
        // bytes again.
        entry.crc = quint32(crc32_combine(entry.crc, piece->crc(), z_off_t(piece->size())));
        entry.size += piece->size();
        entry.compressedSize += quint64(piece->compressed().size());
    }
    // The end record counts entries in 16 bits, and a name's length has 16 bits too.
    if (m_entries.size() >= 0xFFFF || name.size() > 0xFFFF)
        return fail(QStringLiteral("книга больше, чем вмещает zip без zip64"));
    if (!sizesFit(entry) || !put(localHeader(entry)))
        return false;
    for (const DeflatedPiece *piece : pieces) {
        if (!put(piece->compressed()))
            return false;
    }
    m_entries.push_back(entry);
    return true;
}

bool ZipWriter::addEntry(const QByteArray &name, QByteArrayView content)
{
    DeflatedPiece piece;
    piece.append(content);
    piece.finish(true);
    return addEntry(name, {&piece});
}

// The entry is recorded at once and stays the last of m_entries while open; addEntry() and
// finish() refuse to run until endEntry() closes it.
bool ZipWriter::startEntry(const QByteArray &name)
{
    if (m_failed || m_finished || m_entryOpen)
        return false;
    if (m_entries.size() >= 0xFFFF || name.size() > 0xFFFF || m_offset > kLargest32)
        return fail(QStringLiteral("книга больше, чем вмещает zip без zip64"));
    // The header is written now with what is not known yet as zero, and either written again
    // once it is known or followed by a data descriptor.
    m_entries.push_back({name, quint32(crc32(0, nullptr, 0)), 0, 0, m_offset, !m_rewrite});
    m_entryOpen = true;
    return put(localHeader(m_entries.back()));
}

bool ZipWriter::addPiece(const DeflatedPiece &piece)
{
    if (m_failed || m_finished || !m_entryOpen)
        return false;
    if (piece.failed())
        return fail(QStringLiteral("не удалось сжать часть книги"));
    Entry &entry = m_entries.back();
    entry.crc = quint32(crc32_combine(entry.crc, piece.crc(), z_off_t(piece.size())));
    entry.size += piece.size();
    entry.compressedSize += quint64(piece.compressed().size());
    // The limits are checked on the new totals before the piece goes out.
    return sizesFit(entry) && put(piece.compressed());
}

bool ZipWriter::endEntry()
{
    if (m_failed || m_finished || !m_entryOpen)
        return false;
    m_entryOpen = false;
    const Entry &entry = m_entries.back();
    if (!sizesFit(entry))
        return false;
    if (!entry.descriptor) {
        // Goes to the entry's own offset, over bytes already counted, so m_offset stays as it is.
        if (!m_rewrite(entry.offset, localHeader(entry)))
            return fail(QStringLiteral("не удалось вывести архив"));
        return true;
    }
    // The descriptor follows the compressed data directly, with the compressed size before the
    // full one.
    QByteArray descriptor;
    putLe32(descriptor, 0x08074b50);
    putLe32(descriptor, entry.crc);
    putLe32(descriptor, quint32(entry.compressedSize));
    putLe32(descriptor, quint32(entry.size));
    return put(descriptor);
}

bool ZipWriter::finish()
{
    if (m_failed || m_finished || m_entryOpen)
        return false;
    // Set before writing, so a second call is refused even when this one fails.
    m_finished = true;
    const quint64 directoryOffset = m_offset;
    QByteArray directory;
    for (const Entry &entry : m_entries) {
        putLe32(directory, 0x02014b50);
        putLe16(directory, kVersion); // made by: MS-DOS attributes, version 2.0
        putLe16(directory, kVersion);
        putLe16(directory, entry.descriptor ? kSizesFollow : 0);
        putLe16(directory, kDeflated);
        putLe16(directory, m_dosTime);
        putLe16(directory, m_dosDate);
        putLe32(directory, entry.crc);
        putLe32(directory, quint32(entry.compressedSize));
        putLe32(directory, quint32(entry.size));
        putLe16(directory, quint16(entry.name.size()));
        putLe16(directory, 0); // extra
        putLe16(directory, 0); // comment
        putLe16(directory, 0); // disk
        putLe16(directory, 0); // internal attributes
        putLe32(directory, 0); // external attributes
        putLe32(directory, quint32(entry.offset));
        directory += entry.name;
    }
    // m_offset was last checked before the final bytes of the last entry, so this check also
    // covers where the directory starts.
    if (directoryOffset + quint64(directory.size()) > kLargest32)
        return fail(QStringLiteral("книга больше, чем вмещает zip без zip64"));
    putLe32(directory, 0x06054b50);
    putLe16(directory, 0);
    putLe16(directory, 0);
    putLe16(directory, quint16(m_entries.size()));
    putLe16(directory, quint16(m_entries.size()));
    putLe32(directory, quint32(directory.size() - 0)); // patched below
    putLe32(directory, quint32(directoryOffset));
    putLe16(directory, 0); // no comment
    // The directory's size counts its entries, not the end record of 22 bytes.
    const quint32 entriesSize = quint32(directory.size() - 22);
    // The size field lies 12 bytes into the end record. Entries named "a" and "bc" take 46 + 1 +
    // 46 + 2 = 95 bytes, the whole buffer is 117, and 95 goes into bytes 107 to 110.
    for (int i = 0; i < 4; ++i)
        directory[directory.size() - 22 + 12 + i] = char(entriesSize >> (8 * i) & 0xFF);
    return put(directory);
}

} // namespace workbook
