// What Python's zipfile reads back from a zip archive: the tests' independent reader of the
// workbook's container.
#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace testsupport {

// One entry as zipfile reads it, after its own check of every entry's CRC.
struct ZipEntryRead
{
    QString name;
    qint64 size = 0;
    quint32 crc = 0;
    bool dataDescriptor = false; // its sizes follow its data (general purpose flag bit 3)
};

// The entries of the archive at path, in order; none, with *error set to what Python said,
// when zipfile rejects the archive.
std::optional<QList<ZipEntryRead>> zipEntriesByPython(const QString &python, const QString &path,
                                                      QString *error = nullptr);

} // namespace testsupport
