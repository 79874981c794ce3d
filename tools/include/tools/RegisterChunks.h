// A register file's ticket records read a chunk at a time, so that memory holds one chunk
// of the file rather than all of it.
#pragma once

#include "register/RecordReader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace tools {

// The records read at a time: a megabyte, which reads as fast as more would.
inline constexpr int kRecordsPerRead = 1024;

struct ChunkedRead
{
    bool read = false;
    QString message; // why the file was not read through, for the user
    tickets::LastTicketRecord lastTicketRecord;
    // The CRC-32 (when asked for) and the number of the whole records' bytes read: two reads
    // of the same file that differ in them did not read the same register.
    quint32 crc = 0;
    qint64 recordBytes = 0;
};

// A register file opened once, as readWholeFile opens it, and read through as often as its
// reader needs: each read is of the file that was opened, even where a save has put another
// file under its name meanwhile.
class RegisterRecords
{
public:
    explicit RegisterRecords(const QString &path);
    ~RegisterRecords();
    RegisterRecords(const RegisterRecords &) = delete;
    RegisterRecords &operator=(const RegisterRecords &) = delete;

    // Calls take(record) for each whole record with a ticket number, in file order, from the
    // file's start, as forEachTicketRecordIn does; with checksum, the read's crc too.
    ChunkedRead forEach(const std::function<void(QByteArrayView)> &take,
                        bool checksum = false) const;
    // Why the file could not be opened, for the user; empty when it was.
    const QString &openFailure() const { return m_openFailure; }

private:
    QString m_path;
    int m_fd = -1;
    QString m_openFailure;
};

// Calls take(record) for each whole record with a ticket number, in file order, as
// forEachTicketRecord does over the whole file's bytes; bytes after the last whole record are
// not a record. The file is opened as readWholeFile opens it, with the same refusals, a file
// longer than a register can be among them.
ChunkedRead forEachTicketRecordIn(const QString &path,
                                  const std::function<void(QByteArrayView)> &take);

} // namespace tools
