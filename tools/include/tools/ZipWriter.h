// A zip archive written front to back: each entry raw-deflated (level 1, the speed a
// workbook export needs) and its CRC-32 kept as it is compressed, then the central directory.
// An entry may be made of pieces compressed apart, each one as soon as its bytes are known, so
// that a part whose head is known last (a sheet's dimension and columns) needs no copy of its
// text. No zip64: an archive that would need it is refused, not written broken.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <zlib.h>

#include <functional>
#include <memory>
#include <vector>

namespace tools {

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
    explicit ZipWriter(Sink sink);

    // Adds an entry of the pieces, in order; each must be finished, the last one as last.
    bool addEntry(const QByteArray &name, const std::vector<const DeflatedPiece *> &pieces);
    bool addEntry(const QByteArray &name, QByteArrayView content);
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
    };

    bool put(QByteArrayView bytes);
    bool fail(const QString &error);

    Sink m_sink;
    std::vector<Entry> m_entries;
    quint64 m_offset = 0;
    quint16 m_dosTime = 0;
    quint16 m_dosDate = 0;
    bool m_failed = false;
    bool m_finished = false;
    QString m_error;
};

} // namespace tools
