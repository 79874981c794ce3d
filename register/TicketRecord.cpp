// Encoding and decoding of register file records.
#include "register/TicketRecord.h"

#include "platform/Cp1251.h"

#include <QtEndian>

#include <cstring>

namespace tickets {
namespace {

QString decodeField(QByteArrayView record, int field)
{
    return platform::fromCp1251(fieldBytes(record, field));
}

} // namespace

void encodeField(QStringView text, char *field)
{
    field[0] = char(platform::writeCp1251(text, field + 1, kMaxFieldText));
}

void encodeRecord(const TicketRecord &record, char *dst)
{
    std::memset(dst, 0, kRecordSize);
    for (int c = 0; c < kColumnCount; ++c)
        encodeField(record.cells[c], dst + c * kFieldSize);
    encodeField(record.receiptFirm, dst + kFirmField * kFieldSize);
    encodeField(record.receiptMaster, dst + kMasterField * kFieldSize);
    encodeField(record.receiptContacts, dst + kContactsField * kFieldSize);
    qToLittleEndian<qint32>(record.nextTicketNo, dst + kCounterOffset);
}

TicketRecord decodeRecord(QByteArrayView bytes)
{
    Q_ASSERT(bytes.size() >= kRecordSize);
    const char *src = bytes.data();
    TicketRecord record;
    for (int c = 0; c < kColumnCount; ++c)
        record.cells[c] = decodeField(bytes, c);
    record.receiptFirm = decodeField(bytes, kFirmField);
    record.receiptMaster = decodeField(bytes, kMasterField);
    record.receiptContacts = decodeField(bytes, kContactsField);
    record.nextTicketNo = qFromLittleEndian<qint32>(src + kCounterOffset);
    return record;
}

bool recordHasTicketNo(QByteArrayView bytes)
{
    return bytes.size() >= kRecordSize && bytes[0] != 0;
}

} // namespace tickets
