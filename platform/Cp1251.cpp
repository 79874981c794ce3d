// Table-driven code page 1251, so that the program does not depend on ICU being built into Qt.
#include "platform/Cp1251.h"

#include <array>

namespace platform {
namespace {

// Characters of the bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, // F8
};

// The main Cyrillic block, А to я, is the bytes 0xC0 to 0xFF in order.
constexpr char16_t kCyrillicFirst = 0x0410;
constexpr int kCyrillicCount = 64;
constexpr unsigned char kCyrillicFirstByte = 0xC0;

bool isMainCyrillic(char16_t unicode)
{
    return char16_t(unicode - kCyrillicFirst) < kCyrillicCount;
}

char mainCyrillicByte(char16_t unicode)
{
    return char(kCyrillicFirstByte + (unicode - kCyrillicFirst));
}

char upperHalfByte(char16_t unicode)
{
    // The main block is computed; everything else is looked up.
    if (isMainCyrillic(unicode))
        return mainCyrillicByte(unicode);
    for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
        if (kUpperHalf[i] == unicode)
            return char(0x80 + i);
    }
    return '?';
}

} // namespace

char cp1251Byte(QChar ch)
{
    const char16_t unicode = ch.unicode();
    if (unicode < 0x80)
        return char(unicode);
    return upperHalfByte(unicode);
}

qsizetype writeCp1251(QStringView text, char *dst, qsizetype maxBytes)
{
    const char16_t *src = text.utf16();
    const qsizetype size = text.size();
    // Every save of the register runs over all its texts. Nearly all their characters are
    // ASCII or main Cyrillic, one byte each, so a tight loop does those; the general loop
    // takes over at the first other character.
    const qsizetype simple = qMin(size, maxBytes);
    qsizetype i = 0;
    for (; i < simple; ++i) {
        const char16_t unicode = src[i];
        if (unicode < 0x80)
            dst[i] = char(unicode);
        else if (isMainCyrillic(unicode))
            dst[i] = mainCyrillicByte(unicode);
        else
            break;
    }
    qsizetype written = i;
    for (; i < size && written < maxBytes; ++i) {
        const char16_t unicode = src[i];
        if (unicode < 0x80) {
            dst[written++] = char(unicode);
        } else if (QChar::isSurrogate(unicode)) {
            if (QChar::isHighSurrogate(unicode) && i + 1 < size
                && QChar::isLowSurrogate(src[i + 1]))
                ++i;
            dst[written++] = '?';
        } else {
            dst[written++] = upperHalfByte(unicode);
        }
    }
    return written;
}

qsizetype appendCp1251(QStringView text, QByteArray &out)
{
    const qsizetype at = out.size();
    out.resize(at + text.size());
    const qsizetype written = writeCp1251(text, out.data() + at, text.size());
    out.resize(at + written);
    return written;
}

QByteArray toCp1251(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    appendCp1251(text, out);
    return out;
}

QString fromCp1251(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *dst = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        dst[i] = QChar(byte < 0x80 ? char16_t(byte) : kUpperHalf[byte - 0x80]);
    }
    return text;
}

} // namespace platform
