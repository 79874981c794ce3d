// A register file's ticket records read a chunk at a time, so that memory holds one chunk
// of the file rather than all of it.
#pragma once

#include "register/RecordReader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace tools {

struct ChunkedRead
{
    bool read = false;
    QString message; // why the file was not read through, for the user
    tickets::LastTicketRecord lastTicketRecord;
};

// Calls take(record) for each whole record with a ticket number, in file order, as
// forEachTicketRecord does over the whole file's bytes; bytes after the last whole record are
// not a record. The file is opened as readWholeFile opens it, with the same refusals, a file
// longer than a register can be among them.
ChunkedRead forEachTicketRecordIn(const QString &path,
                                  const std::function<void(QByteArrayView)> &take);

} // namespace tools
