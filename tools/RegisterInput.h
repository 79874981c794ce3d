// Reading a register file for the commands: the whole file, read-only, and its tickets as
// the program takes them.
#pragma once

#include "register/TicketRecord.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <sys/types.h>

#include <optional>
#include <vector>

namespace tools {

struct FileBytes
{
    enum class Status {
        Read,
        Missing, // no such file
        Unreadable, // exists, but is no regular file or cannot be read through
    };
    Status status = Status::Unreadable;
    QByteArray bytes;
    QString message; // why it was not read, for the user
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;

    bool read() const { return status == Status::Read; }
};

// Reads a regular file whole without writing to it or to anything else. A link is followed.
// A named pipe or a device is refused rather than read, so that nothing waits forever.
FileBytes readWholeFile(const QString &path);

// The tickets of a register as the program takes them: every whole record with a ticket
// number, in file order; bytes after the last whole record are not a record.
struct RegisterContents
{
    std::vector<tickets::RowCells> tickets;
    // From the last record read, as the program takes them; empty and 1 without records.
    QString receiptFirm;
    QString receiptMaster;
    QString receiptContacts;
    qint32 nextTicketNo = 1;
};

RegisterContents decodeRegister(const QByteArray &bytes);

// The text bytes of field number field of a record, as decodeRecord reads them: the length
// byte says how many, at most 50.
inline QByteArrayView fieldBytes(QByteArrayView record, int field)
{
    const char *start = record.data() + field * tickets::kFieldSize;
    const int length = static_cast<unsigned char>(start[0]);
    return QByteArrayView(start + 1, qMin(length, tickets::kMaxFieldText));
}

// The date of a text in the program's date form DD.MM.YYYY, when it is a real date.
std::optional<QDate> dateOfText(QStringView text);

// Calls take(record) for each record of the register that the program reads as a ticket.
template<typename Take> void forEachTicketRecord(const QByteArray &bytes, Take take)
{
    const qsizetype records = bytes.size() / tickets::kRecordSize;
    for (qsizetype i = 0; i < records; ++i) {
        const QByteArrayView record(bytes.constData() + i * tickets::kRecordSize,
                                    tickets::kRecordSize);
        if (tickets::recordHasTicketNo(record))
            take(record);
    }
}

} // namespace tools
