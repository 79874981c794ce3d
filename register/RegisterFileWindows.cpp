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

RegisterFile::RegisterFile(QString fileName)
    : m_fileName(std::move(fileName))
{
}

bool RegisterFile::save(const TicketTable &table, const ProgramVariables &vars)
{
    const QFileInfo info(m_fileName);
    if (info.exists() && (m_refusal.refused() || !info.isFile()))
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
    m_refusal.inStep();
    return true;
}

RegisterFile::OpenResult RegisterFile::open(TicketTable &table, ProgramVariables &vars)
{
    m_refusal.opening();
    const auto failed = [this](bool whileReading) {
        m_refusal.openFailed(whileReading);
        return OpenResult::Failed;
    };
    QFile file(m_fileName);
    if (!QFileInfo::exists(m_fileName) && !QFileInfo(m_fileName).isSymLink()) {
        m_refusal.inStep();
        return OpenResult::Missing;
    }
    if (!QFileInfo(m_fileName).isFile()
        || !file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return failed(false);

    const bool read
        = readRegisterFile([&file](char *into, qsizetype room) { return file.read(into, room); },
                           file.size(), table, vars);
    file.close();
    if (!read)
        return failed(true);
    m_refusal.inStep();
    return OpenResult::Opened;
}

} // namespace tickets
