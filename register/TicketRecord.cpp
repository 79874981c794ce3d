// Encoding and decoding of register file records.
#include "register/TicketRecord.h"

#include "platform/Cp1251.h"

#include <QtEndian>

#include <cstring>

namespace tickets {
namespace {

// Converts tickets to and from fixed-size register records. A record has one field per table
// column, three more for the receipt lines, and the ticket counter at its own offset. The receipt
// lines and the counter can also be decoded without the rest.
QString decodeField(QByteArrayView record, int field)
{
    return platform::fromCp1251(fieldBytes(record, field));
}

} // namespace

void encodeField(QStringView text, char *field)
{
    // The first byte holds the length and the text follows: "АКБ" becomes 3 and then three Cp1251
    // bytes.
    field[0] = char(platform::writeCp1251(text, field + 1, kMaxFieldText));
}

void encodeRecord(const TicketRecord &record, char *dst)
{
    // Short texts leave the rest of their field unwritten; zeroing keeps what dst held before out
    // of the record.
    std::memset(dst, 0, kRecordSize);
    for (int c = 0; c < kColumnCount; ++c)
        encodeField(record.cells[c], dst + c * kFieldSize);
    encodeField(record.receiptLines.firm, dst + kFirmField * kFieldSize);
    encodeField(record.receiptLines.master, dst + kMasterField * kFieldSize);
    encodeField(record.receiptLines.contacts, dst + kContactsField * kFieldSize);
    qToLittleEndian<qint32>(record.nextTicketNo, dst + kCounterOffset);
}

TicketRecord decodeRecord(QByteArrayView bytes)
{
    // Checked in debug builds only, so the caller must make sure of the size.
    Q_ASSERT(bytes.size() >= kRecordSize);
    TicketRecord record;
    for (int c = 0; c < kColumnCount; ++c)
        record.cells[c] = decodeField(bytes, c);
    record.receiptLines = decodeReceiptLines(bytes);
    record.nextTicketNo = decodeNextTicketNo(bytes);
    return record;
}

ReceiptLines decodeReceiptLines(QByteArrayView record)
{
    return {decodeField(record, kFirmField), decodeField(record, kMasterField),
            decodeField(record, kContactsField)};
}

qint32 decodeNextTicketNo(QByteArrayView record)
{
    return qFromLittleEndian<qint32>(record.data() + kCounterOffset);
}

bool recordHasTicketNo(QByteArrayView bytes)
{
    // Byte 0 is the length of the first column's text. The size is tested first because an empty
    // view has no byte 0.
    return bytes.size() >= kRecordSize && bytes[0] != 0;
}

} // namespace tickets
