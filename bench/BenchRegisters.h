// The registers every benchmark of one run works on, written once at the start of the run.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace tickets {
struct TicketContents;
}

namespace bench {

class BenchRegisters
{
public:
    // Writes a register of ticketCount made-up tickets and an empty one, each as base.dat in
    // a folder of its own, under a new folder in the working directory (so that the disk
    // measured is the one the run is started on). Returns false, with a message in error,
    // when they cannot be written.
    static bool create(int ticketCount, QString *error);
    // Only after create() succeeded.
    static const BenchRegisters &get();

    int ticketCount() const { return m_ticketCount; }
    qint64 fileSize() const { return m_fileSize; }
    QString fullFolder() const { return m_root.filePath(QStringLiteral("full")); }
    QString fullFile() const { return fullFolder() + QStringLiteral("/base.dat"); }
    // Reads the full register into reg, an empty one, as the program does at start-up;
    // false when it does not read back whole.
    bool openFull(tickets::TicketContents &reg) const;
    QString emptyFolder() const { return m_root.filePath(QStringLiteral("empty")); }
    // Where the benchmarks that write put their files.
    QString scratchFolder() const { return m_root.filePath(QStringLiteral("scratch")); }

private:
    BenchRegisters();

    QTemporaryDir m_root;
    int m_ticketCount = 0;
    qint64 m_fileSize = 0;
};

} // namespace bench
