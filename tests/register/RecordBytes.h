// Builds register file records byte by byte from the file layout, independently of the
// program's own encoder, so that tests compare the program against the layout itself.
#pragma once

#include "platform/Cp1251.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtEndian>

namespace recordbytes {

constexpr int kRecord = 924;
constexpr int kField = 51;

// fields: up to 18 texts (15 cells, then firm, master, contacts); missing ones are empty.
inline QByteArray record(const QStringList &fields, qint32 counter, char filler = 0)
{
    QByteArray bytes(kRecord, filler);
    for (int f = 0; f < 18; ++f) {
        const QByteArray text = platform::toCp1251(f < fields.size() ? fields[f] : QString());
        bytes[f * kField] = char(text.size());
        for (int i = 0; i < text.size(); ++i)
            bytes[f * kField + 1 + i] = text[i];
    }
    qToLittleEndian<qint32>(counter, bytes.data() + 920);
    return bytes;
}

inline QStringList ticket(const QString &number, const QString &client, const QString &firm = {},
                          const QString &master = {}, const QString &contacts = {})
{
    QStringList fields = {number,
                          client,
                          QStringLiteral("-"),
                          QStringLiteral("Nokia 3310"),
                          QStringLiteral("350000000000001"),
                          QStringLiteral("BL-5C"),
                          QStringLiteral("не вкл."),
                          QStringLiteral("05.03.2009"),
                          QStringLiteral("150"),
                          QString(),
                          QStringLiteral("-"),
                          QStringLiteral("ТА;АКБ"),
                          QString(),
                          QString(),
                          QString()};
    fields << firm << master << contacts;
    return fields;
}

// The bytes of a record that carry meaning: each field's length byte and text, the counter.
inline QByteArray significant(const QByteArray &record)
{
    QByteArray out;
    for (int f = 0; f < 18; ++f) {
        const int length = qMin(50, int(static_cast<unsigned char>(record[f * kField])));
        out += record.mid(f * kField, 1 + length);
    }
    out += record.mid(920, 4);
    return out;
}

} // namespace recordbytes
