// Reading a zip archive back with Python's zipfile.
#include "PythonZip.h"

#include <QProcess>

namespace testsupport {

// Runs a short Python script over an archive and turns what it prints into entries. The script
// writes one tab-separated line per entry, and each line is split back into the fields of
// ZipEntryRead. The result is all or nothing: a failed run or a line of another shape gives no
// entries, even when earlier lines were good.
std::optional<QList<ZipEntryRead>> zipEntriesByPython(const QString &python, const QString &path,
                                                      QString *error)
{
    QProcess process;
    process.start(python,
                  {QStringLiteral("-c"),
                   QStringLiteral("import sys, zipfile, zlib\n"
                                  "z = zipfile.ZipFile(sys.argv[1])\n"
                                  "assert z.testzip() is None\n"
                                  "for i in z.infolist():\n"
                                  "    d = z.read(i)\n"
                                  "    print(i.filename, len(d), zlib.crc32(d), "
                                  "i.flag_bits & 8, sep='\\t')\n"),
                   path});
    // A damaged entry fails the script's assert, which ends Python with a non-zero exit code and
    // the traceback on its error output.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(process.readAllStandardError());
        return std::nullopt;
    }
    QList<ZipEntryRead> entries;
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() != 4) {
            if (error)
                *error = QStringLiteral("unexpected line from zipfile: ") + line;
            return std::nullopt;
        }
        // The last field is flag_bits & 8, so it reads "0" or "8", and "8" sets dataDescriptor.
        entries.append({fields[0], fields[1].toLongLong(), fields[2].toUInt(), fields[3] != u"0"});
    }
    return entries;
}

} // namespace testsupport
