// A lossless round trip between file name bytes and text, as Python's "surrogateescape".
#include "tools/FileName.h"

#include "tools/ToolText.h"

namespace tools {
namespace {

// Decodes file name bytes as UTF-8 and turns each byte that starts no valid sequence into one lone
// low surrogate, the base plus the byte, so 0xFF becomes U+DCFF. Encoding turns such a unit back
// into its single byte. The round trip relies on validSequence() refusing encoded surrogates, so
// that decoding valid text cannot yield an escape. The remaining functions word the messages for
// failed writes.
constexpr char16_t kEscapeBase = 0xDC00;

// The length of the valid UTF-8 sequence at data[0], and its code point; 0 when invalid.
int validSequence(const unsigned char *data, qsizetype left, char32_t *codePoint)
{
    const unsigned char lead = data[0];
    int length;
    char32_t value, least;
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    // Checked before the loop, so that a sequence cut short by the end of the name is not read
    // past it.
    if (left < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((data[i] & 0xC0) != 0x80)
            return 0;
        // E2 82 AC takes value through 0x2 and 0x82 to 0x20AC.
        value = (value << 6) | (data[i] & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode's end are not valid UTF-8.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *codePoint = value;
    return length;
}

} // namespace

QString textOfFileName(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t codePoint;
        const int length = validSequence(data + i, bytes.size() - i, &codePoint);
        if (length == 0) {
            text.append(QChar(char16_t(kEscapeBase + data[i])));
            // One byte only: the next may itself start a valid sequence.
            ++i;
            continue;
        }
        text.append(QChar::fromUcs4(codePoint));
        i += length;
    }
    return text;
}

QByteArray fileNameBytes(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // Pairs are tested before escapes, because a low half can lie in the escape range: U+1F480
        // is D83D DC80, and its DC80 must not become the byte 0x80.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size()
            && QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += text.mid(i, 2).toUtf8();
            ++i;
        } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
            bytes += char(unit - kEscapeBase);
        } else {
            bytes += QStringView(text.constData() + i, 1).toUtf8();
        }
    }
    return bytes;
}

QString linkRefusedReason()
{
    return QStringLiteral("на пути чужая ссылка: она принадлежит не вам, не root и не "
                          "владельцу файла, на который указывает, и по ней ничего не "
                          "записывается");
}

QString writeFailure(const QString &what, const QString &path, int error, bool linkRefused)
{
    // A refused link takes precedence, and error is then ignored.
    if (linkRefused)
        return QStringLiteral("%1 %2: %3").arg(what, quoted(path), linkRefusedReason());
    return fileMessage(what, path, error);
}

} // namespace tools
