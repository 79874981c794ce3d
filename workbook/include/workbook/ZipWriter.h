// A zip archive written front to back: each entry raw-deflated (level 1, the speed a
// workbook export needs) and its CRC-32 kept as it is compressed, then the central directory.
// An entry may be made of pieces compressed apart, each one as soon as its bytes are known.
// An entry may also be written as its pieces come (startEntry, addPiece, endEntry), so that
// nothing of it stays in memory: where the bytes written can be written again, its local
// header is completed afterwards; into a pipe, where they cannot, the header says that the
// sizes follow the data, in a data descriptor. No zip64: an archive that would need it is
// refused, not written broken.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <zlib.h>

#include <functional>
#include <memory>
#include <vector>

namespace workbook {

// Bytes raw-deflated as they come. A piece that is not the last of its entry ends on a byte
// boundary without closing the stream, so that the next piece's stream can follow it.
class DeflatedPiece
{
public:
    DeflatedPiece();
    ~DeflatedPiece();
    DeflatedPiece(DeflatedPiece &&) noexcept;
    DeflatedPiece &operator=(DeflatedPiece &&) noexcept;

    void append(QByteArrayView bytes);
    // Ends the piece: last closes the deflate stream, otherwise it is flushed to a byte edge.
    void finish(bool last);

    const QByteArray &compressed() const { return m_compressed; }
    quint32 crc() const { return m_crc; }
    quint64 size() const { return m_size; }
    bool failed() const { return m_failed; }

private:
    void deflateInput(int flush);

    std::unique_ptr<z_stream> m_stream;
    QByteArray m_compressed;
    quint32 m_crc = 0;
    quint64 m_size = 0;
    bool m_failed = false;
    bool m_finished = false;
};

class ZipWriter
{
public:
    // sink takes the archive's bytes in order; false when they could not be written.
    using Sink = std::function<bool(QByteArrayView)>;
    // Writes bytes again at an offset of the archive already written; false when it failed.
    using Rewriter = std::function<bool(quint64 offset, QByteArrayView bytes)>;
    // time is the entries' time, in the local time a zip keeps: in two-second steps, rounded
    // down, and a date before 1980 or after 2107 as 1 January 1980 with the time kept. Without
    // rewrite, an entry written as it comes carries a data descriptor.
    ZipWriter(Sink sink, const QDateTime &time, Rewriter rewrite = {});

    // Adds an entry of the pieces, in order; each must be finished, the last one as last.
    bool addEntry(const QByteArray &name, const std::vector<const DeflatedPiece *> &pieces);
    bool addEntry(const QByteArray &name, QByteArrayView content);
    // An entry written as its pieces come: each finished, the last one as last, and its bytes
    // may be freed once it has been added.
    bool startEntry(const QByteArray &name);
    bool addPiece(const DeflatedPiece &piece);
    bool endEntry();
    // Writes the central directory; nothing may be added after it.
    bool finish();

    // Why the archive could not be written, when a call returned false.
    QString errorText() const { return m_error; }

private:
    struct Entry
    {
        QByteArray name;
        quint32 crc;
        quint64 compressedSize;
        quint64 size;
        quint64 offset;
        bool descriptor; // its sizes follow its data
    };

    QByteArray localHeader(const Entry &entry) const;
    bool sizesFit(const Entry &entry);
    bool put(QByteArrayView bytes);
    bool fail(const QString &error);

    Sink m_sink;
    Rewriter m_rewrite;
    std::vector<Entry> m_entries;
    bool m_entryOpen = false; // the last of m_entries is being written
    quint64 m_offset = 0;
    quint16 m_dosTime = 0;
    quint16 m_dosDate = 0;
    bool m_failed = false;
    bool m_finished = false;
    QString m_error;
};

} // namespace workbook
