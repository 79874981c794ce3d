// Russian wording of the file errors the commands can meet.
#include "tools/ToolText.h"

#include <cerrno>

namespace tools {

// Builds the wording of file errors. fileMessage joins what was attempted, the name in guillemets
// and the reason systemReason picks for an error number, so the caller has to hand over errno
// before another call can change it.
QString quoted(const QString &name)
{
    return QStringLiteral("«%1»").arg(name);
}

QString systemReason(int error)
{
    switch (error) {
    case ENOENT:
        return QStringLiteral("нет такого файла или папки");
    case EACCES:
    // Both numbers mean a refusal by permissions and share one text, so the message does not tell
    // them apart.
    case EPERM:
        return QStringLiteral("нет доступа");
    case EISDIR:
        return QStringLiteral("это папка");
    case ENOTDIR:
        return QStringLiteral("это не папка");
    case ENOSPC:
        return QStringLiteral("на диске нет места");
#ifdef EDQUOT // Windows' C runtime has no disk quotas
    case EDQUOT:
        return QStringLiteral("исчерпана квота диска");
#endif
    case EROFS:
        return QStringLiteral("диск только для чтения");
    case EEXIST:
        return QStringLiteral("такой файл уже есть");
    case EIO:
        return QStringLiteral("ошибка ввода-вывода");
    case EXDEV:
        return QStringLiteral("файлы на разных дисках");
    case ELOOP:
        return QStringLiteral("слишком много ссылок");
    case ENAMETOOLONG:
        return QStringLiteral("слишком длинное имя");
    case EFBIG:
        return QStringLiteral("файл слишком большой");
    case EPIPE:
        return QStringLiteral("канал закрыт читающей программой");
    // A write to a descriptor not open for writing fails with this number, as with the read-only
    // /dev/null put in place of a closed standard stream.
    case EBADF:
        return QStringLiteral("вывод закрыт");
    default:
        // Keeps the number, so an unlisted error can still be looked up.
        return QStringLiteral("системная ошибка %1").arg(error);
    }
}

QString visibleText(QStringView text)
{
    const auto isControl = [](char16_t c) {
        return c < 0x20 || (c >= 0x7F && c <= 0x9F);
    };
    QString shown;
    shown.reserve(text.size());
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (isControl(c))
            shown += QStringLiteral("\\x%1").arg(unsigned(c), 2, 16, QLatin1Char('0'));
        else
            shown += ch;
    }
    return shown;
}

QString fileMessage(const QString &what, const QString &name, int error)
{
    // One arg() call fills the three places in a single pass; chained calls would replace a "%2"
    // standing in a file name.
    return QStringLiteral("%1 %2: %3").arg(what, quoted(name), systemReason(error));
}

} // namespace tools
