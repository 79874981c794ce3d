// Writing the run's registers.
#include "BenchRegisters.h"

#include "RegisterGenerator.h"
#include "register/RegisterFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace bench {
namespace {

// Sets up the files a run works on and keeps them in one object for the whole process. create()
// builds that object in a local pointer and moves it here as its last step, so a failed call
// leaves this pointer as it was. get() dereferences the pointer, so it must follow a successful
// create(). The folder belongs to the object's QTemporaryDir, which deletes it with its contents
// when the object is destroyed: at program exit or when another create() replaces it.
std::unique_ptr<BenchRegisters> s_registers;

} // namespace

BenchRegisters::BenchRegisters()
    : m_root(QDir::current().filePath(QStringLiteral("tolvik-bench-XXXXXX")))
{
}

bool BenchRegisters::create(int ticketCount, QString *error)
{
    std::unique_ptr<BenchRegisters> registers(new BenchRegisters);
    if (!registers->m_root.isValid()) {
        *error = QStringLiteral("cannot make a folder in %1").arg(QDir::currentPath());
        return false;
    }
    const QDir root(registers->m_root.path());
    for (const char *folder : {"full", "empty", "scratch"}) {
        if (!root.mkdir(QLatin1String(folder))) {
            *error = QStringLiteral("cannot make %1").arg(root.filePath(QLatin1String(folder)));
            return false;
        }
    }
    if (!benchdata::writeRegister(ticketCount, registers->fullFile())) {
        *error = QStringLiteral("cannot write %1").arg(registers->fullFile());
        return false;
    }
    // Opening for writing is enough to create the file; nothing is written, so it stays at zero
    // bytes.
    QFile empty(registers->emptyFolder() + QStringLiteral("/base.dat"));
    if (!empty.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1").arg(empty.fileName());
        return false;
    }
    registers->m_ticketCount = ticketCount;
    registers->m_fileSize = QFileInfo(registers->fullFile()).size();
    s_registers = std::move(registers);
    return true;
}

bool BenchRegisters::openFull(tickets::TicketContents &reg) const
{
    // The count is compared as well, so a register that opens with fewer or more tickets than were
    // written counts as a failure.
    return tickets::RegisterFile(fullFile()).open(reg.table, reg.vars)
        == tickets::RegisterFile::OpenResult::Opened
        && reg.vars.RecordCount == m_ticketCount;
}

const BenchRegisters &BenchRegisters::get()
{
    Q_ASSERT(s_registers);
    return *s_registers;
}

} // namespace bench
