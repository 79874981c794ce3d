// Reading and writing the register file on Windows: an atomic, flushed replace on every save
// through Qt's file classes. Links, owners and extended attributes are the POSIX build's
// concern; the rules for refusing saves are the same.
#include "register/RegisterFile.h"

#include "register/RecordReader.h"
#include "register/RegisterEncoder.h"
#include "register/TicketRecord.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tickets {
namespace {

constexpr int kRecordsPerChunk = 512;

} // namespace

RegisterFile::RegisterFile(QString fileName)
    : m_fileName(std::move(fileName))
{
}

bool RegisterFile::save(const TicketTable &table, const ProgramVariables &vars)
{
    const QFileInfo info(m_fileName);
    if (info.exists() && (m_savesRefused || !info.isFile()))
        return false;
    if (info.exists()) {
        // The user must be allowed to write the register itself, not only its folder.
        QFile existing(m_fileName);
        if (!existing.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
            return false;
    }
    // QSaveFile commits through MoveFileEx with write-through, which syncs the data once.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (info.exists())
        file.setPermissions(QFile::permissions(m_fileName));
    RegisterEncoder encoder(table, vars);
    QByteArray chunk;
    while (encoder.appendTo(chunk, kRecordsPerChunk)) {
        if (file.write(chunk) != chunk.size()) {
            file.cancelWriting();
            return false;
        }
        chunk.resize(0);
    }
    if (!file.commit())
        return false;
    m_savesRefused = false;
    return true;
}

RegisterFile::OpenResult RegisterFile::open(TicketTable &table, ProgramVariables &vars)
{
    const bool first = !m_openedBefore;
    m_openedBefore = true;
    const auto failed = [this, first](bool whileReading) {
        if (first || whileReading)
            m_savesRefused = true;
        return OpenResult::Failed;
    };
    QFile file(m_fileName);
    if (!QFileInfo::exists(m_fileName) && !QFileInfo(m_fileName).isSymLink()) {
        m_savesRefused = false;
        return OpenResult::Missing;
    }
    if (!QFileInfo(m_fileName).isFile()
        || !file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return failed(false);

    const qint64 fileSize = file.size();
    qint64 total = 0;
    RecordReader reader(table, vars);
    bool failedRead = false;
    QByteArray chunk(qsizetype(kRecordsPerChunk) * kRecordSize, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(chunk.data(), chunk.size());
        if (got < 0) {
            failedRead = true;
            break;
        }
        total += got;
        if (!reader.append(reinterpret_cast<const std::uint8_t *>(chunk.constData()),
                           std::size_t(got))) {
            failedRead = true;
            break;
        }
        if (got < chunk.size())
            break;
    }
    if (total < fileSize)
        failedRead = true;
    reader.finish(!failedRead);
    file.close();
    if (failedRead)
        return failed(true);
    m_savesRefused = false;
    return OpenResult::Opened;
}

} // namespace tickets
