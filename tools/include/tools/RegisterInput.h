// Reading a register file for the commands: the whole file, read-only, and its tickets as
// the program takes them.
#pragma once

#include "register/RecordReader.h"
#include "register/RegisterFile.h"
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
    off_t size = 0; // when it was opened

    bool read() const { return status == Status::Read; }
    // A file not read, and why.
    static FileBytes failed(Status status, QString message)
    {
        FileBytes result;
        result.status = status;
        result.message = std::move(message);
        return result;
    }
};

// Reads a regular file whole without writing to it or to anything else. A link is followed.
// A named pipe or a device is refused rather than read, so that nothing waits forever; so is
// a file longer than `largest`, which is never read past that length.
FileBytes readWholeFile(const QString &path, qint64 largest = tickets::kLargestRegister);
// The same for a file opened already (read-only, not blocking); path names it in messages.
// The descriptor stays open.
FileBytes readOpenFile(int fd, const QString &path, qint64 largest = tickets::kLargestRegister);

// Opens a file for reading as readWholeFile does, with the same refusals before any read.
// Returns the descriptor with file's mode, owner and size, or -1 with file saying why.
int openToRead(const QString &path, FileBytes &file, qint64 largest = tickets::kLargestRegister);
// The refusals before any read of an open file: what is no regular file, and a file longer
// than largest. Fills file's mode, owner and size, or its status and message.
bool checkReadable(int fd, const QString &path, qint64 largest, FileBytes &file);
// fd when checkReadable lets it be read; otherwise -1, fd closed.
int readableOrClosed(int fd, const QString &path, qint64 largest, FileBytes &file);
// Why a file longer than largest is not read.
QString tooLongMessage(const QString &path, qint64 largest);
// One read(2), tried again when a signal interrupts it.
ssize_t readSome(int fd, char *into, qsizetype room);
// What the user is told when a file cannot be read through.
QString readFailure(const QString &path, int error);

// The tickets of a register as the program takes them: every whole record with a ticket
// number, in file order; bytes after the last whole record are not a record.
struct RegisterContents
{
    std::vector<tickets::RowCells> tickets;
    // As the program takes them; empty lines and 1 without records.
    tickets::RegisterHeader header;
};

RegisterContents decodeRegister(const QByteArray &bytes);

// The date of a text in the program's date form DD.MM.YYYY, when it is a real date.
std::optional<QDate> dateOfText(QStringView text);

} // namespace tools
