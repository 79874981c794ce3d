// One 924-byte record of the register file: a ticket's 15 cells, the receipt header
// lines and the ticket counter.
#pragma once

#include "register/ReceiptLines.h"
#include "register/TicketTable.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace tickets {

// The record's layout: the ticket's cells as text fields 0 to kColumnCount - 1, the three
// receipt header lines as the next three fields, zeros, and the ticket counter as a 32-bit
// little-endian number in the last four bytes. A text field is a length byte and 50 bytes.
inline constexpr int kRecordSize = 924;
inline constexpr int kFieldSize = 51;
inline constexpr int kMaxFieldText = kFieldSize - 1;
inline constexpr int kFirmField = kColumnCount;
inline constexpr int kMasterField = kFirmField + 1;
inline constexpr int kContactsField = kMasterField + 1;
inline constexpr int kCounterSize = 4;
inline constexpr int kCounterOffset = kRecordSize - kCounterSize;
static_assert((kContactsField + 1) * kFieldSize <= kCounterOffset,
              "the text fields end before the counter");
static_assert(kColumnCount <= 16, "the packed table keeps a row's text cells in a 16-bit mask");

// The longest file that can be a register: the table holds at most kMaxTickets tickets, and
// what follows the last whole record is never read. Nothing longer is read into memory.
inline constexpr qint64 kLargestRegister = qint64(kMaxTickets) * kRecordSize + kRecordSize - 1;

// Registers are read and written this many records at a time: a piece of some 4 MB is made
// or taken while it stays in the processor's cache and goes in one call. Much smaller pieces
// cost the file system a call each; the whole register at once costs a fresh buffer of the
// file's size, touched page by page.
inline constexpr int kRecordsPerChunk = 4096;

struct TicketRecord
{
    RowCells cells;
    ReceiptLines receiptLines;
    qint32 nextTicketNo = 0;
};

// The receipt lines and the counter stored in a record; the last ticket record of a register
// holds the ones it was saved with.
ReceiptLines decodeReceiptLines(QByteArrayView record);
qint32 decodeNextTicketNo(QByteArrayView record);

// Writes one text field (kFieldSize bytes): the length byte and the text in code page 1251,
// cut to its first 50 bytes. The bytes after the text are left as they are.
void encodeField(QStringView text, char *field);

// Writes the record into dst (kRecordSize bytes). Each text is stored in code page 1251,
// cut to its first 50 bytes; unused bytes and the gap before the counter are zero.
void encodeRecord(const TicketRecord &record, char *dst);

// Reads a record of kRecordSize bytes. A length byte above 50 reads the field's 50 bytes.
TicketRecord decodeRecord(QByteArrayView bytes);

// Only the ticket number of a record, for telling whether it holds a ticket.
bool recordHasTicketNo(QByteArrayView bytes);

// The text bytes, still in code page 1251, of field number field of a record: the length byte
// says how many, and a length above 50 reads the field's 50 bytes.
inline QByteArrayView fieldBytes(QByteArrayView record, int field)
{
    const char *start = record.data() + field * kFieldSize;
    const int length = static_cast<unsigned char>(start[0]);
    return QByteArrayView(start + 1, length < kMaxFieldText ? length : kMaxFieldText);
}

// Calls take(record) for each whole record of a register's bytes that holds a ticket, in file
// order, until take returns false; records without a ticket number are skipped and bytes after
// the last whole record are not a record. Returns false when take stopped the walk.
template<typename Take> bool forEachTicketRecord(QByteArrayView bytes, Take take)
{
    const qsizetype records = bytes.size() / kRecordSize;
    for (qsizetype i = 0; i < records; ++i) {
        const QByteArrayView record(bytes.data() + i * kRecordSize, kRecordSize);
        if (recordHasTicketNo(record) && !take(record))
            return false;
    }
    return true;
}

} // namespace tickets
