// Whole-file reads that leave the file, and its folder, as they were, and the register's
// tickets as the program takes them; the opening itself is the system's.
#include "tools/RegisterInput.h"

#include "platform/IntegerText.h"
#include "register/DatePieces.h"
#include "tools/ToolText.h"

#include <cerrno>
#include <unistd.h>

namespace tools {
namespace {

FileBytes tooLong(const QString &path, qint64 largest)
{
    return FileBytes::failed(FileBytes::Status::Unreadable, tooLongMessage(path, largest));
}

} // namespace

FileBytes readWholeFile(const QString &path, qint64 largest)
{
    FileBytes result;
    const int fd = openToRead(path, result, largest);
    if (fd < 0)
        return result;
    result = readOpenFile(fd, path, largest);
    ::close(fd);
    return result;
}

int readableOrClosed(int fd, const QString &path, qint64 largest, FileBytes &file)
{
    if (checkReadable(fd, path, largest, file))
        return fd;
    ::close(fd);
    return -1;
}

QString tooLongMessage(const QString &path, qint64 largest)
{
    return QStringLiteral("Файл %1 длиннее %2 байт: столько база не вмещает, файл не прочитан")
        .arg(quoted(path))
        .arg(largest);
}

QString readFailure(const QString &path, int error)
{
    return fileMessage(QStringLiteral("Не удалось прочитать"), path, error);
}

FileBytes readOpenFile(int fd, const QString &path, qint64 largest)
{
    FileBytes result;
    if (!checkReadable(fd, path, largest, result))
        return result;
    result.bytes.resize(qsizetype(result.size));
    qsizetype filled = 0;
    for (;;) {
        // The file may grow while it is read (a save of the program renames a new file over
        // the name, so this one stays whole, but another program may append): read on in
        // pieces, never more than one byte past the longest allowed.
        if (filled == result.bytes.size()) {
            if (filled > largest)
                return tooLong(path, largest);
            result.bytes.resize(qMin<qint64>(filled + (1 << 16), largest + 1));
        }
        const ssize_t got
            = readSome(fd, result.bytes.data() + filled, result.bytes.size() - filled);
        if (got < 0)
            return FileBytes::failed(FileBytes::Status::Unreadable, readFailure(path, errno));
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > largest)
        return tooLong(path, largest);
    result.bytes.resize(filled);
    result.status = FileBytes::Status::Read;
    return result;
}

std::optional<QDate> dateOfText(QStringView text)
{
    if (text.size() != 10 || text[2] != u'.' || text[5] != u'.')
        return std::nullopt;
    const auto number = [text](tickets::DatePiece piece) {
        return platform::readWholeNumber(tickets::datePiece(text, piece),
                                         platform::NumberForm::Digits, 9999);
    };
    const std::optional<qint64> day = number(tickets::kDayPiece);
    const std::optional<qint64> month = number(tickets::kMonthPiece);
    const std::optional<qint64> year = number(tickets::kYearPiece);
    if (!day || !month || !year)
        return std::nullopt;
    const QDate date {int(*year), int(*month), int(*day)};
    if (!date.isValid())
        return std::nullopt;
    return date;
}

RegisterContents decodeRegister(const QByteArray &bytes)
{
    RegisterContents contents;
    contents.tickets.reserve(std::size_t(bytes.size() / tickets::kRecordSize));
    QByteArrayView last;
    tickets::forEachTicketRecord(bytes, [&](QByteArrayView record) {
        contents.tickets.push_back(tickets::decodeRecord(record).cells);
        last = record;
        return true;
    });
    tickets::LastTicketRecord lastRecord;
    lastRecord.note(last);
    contents.header = lastRecord.header().value_or(tickets::RegisterHeader {});
    return contents;
}

} // namespace tools
