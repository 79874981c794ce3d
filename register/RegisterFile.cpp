// The register file for every system: when a save or an open goes ahead, what each kind of
// place means to it, and when saves are refused. The system's own calls are in
// RegisterFilePosix.cpp and RegisterFileWindows.cpp.
#include "register/RegisterFile.h"

#include "RegisterFileNative.h"

#include "register/RegisterEncoder.h"
#include "register/RegisterLock.h"
#include "register/RegisterPlace.h"

namespace tickets {

RegisterFile::RegisterFile(QString fileName)
    : m_fileName(std::move(fileName))
    , m_path(RegisterPlace::pathBytes(m_fileName))
{
}

bool RegisterFile::save(const TicketTable &table, const ProgramVariables &vars)
{
    if (m_lock && !m_lock->held())
        return false;
    registercalls::finishKilledSave(m_fileName);
    const RegisterPlace place = RegisterPlace::findPath(m_path);
    switch (place.found()) {
    case RegisterPlace::Found::Missing: {
        // Nothing there to keep, whatever the last open found: the table is the register.
        RegisterEncoder encoder(table, vars);
        const registercalls::Saved saved
            = registercalls::saveNew(place, m_fileName, encoder, m_lock);
        if (saved == registercalls::Saved::Failed)
            return false;
        m_refusal.inStep();
        return saved == registercalls::Saved::Done;
    }
    case RegisterPlace::Found::File:
        break;
    case RegisterPlace::Found::NotARegister:
    case RegisterPlace::Found::Unreachable:
    case RegisterPlace::Found::LinkRefused:
        return false;
    }
    if (m_refusal.refused())
        return false;
    // The user must be allowed to write the register itself, not only its folder.
    FileDescriptor file = registercalls::openRegister(place, m_fileName);
    if (!file.isValid())
        return false;
    // The file may have been replaced since the last save, by hand or by another program that
    // may still hold it.
    if (m_lock && !m_lock->holdRegisterFile(place))
        return false;
    if (!registercalls::saveOver(place, m_fileName, std::move(file), table, vars, m_lock))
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

    registercalls::finishKilledSave(m_fileName);
    const RegisterPlace place = RegisterPlace::findPath(m_path);
    switch (place.found()) {
    case RegisterPlace::Found::Missing:
        registercalls::removeKilledSaveFiles(place);
        m_refusal.inStep();
        return OpenResult::Missing;
    case RegisterPlace::Found::NotARegister:
    case RegisterPlace::Found::Unreachable:
    case RegisterPlace::Found::LinkRefused:
        return failed(false);
    case RegisterPlace::Found::File:
        break;
    }
    registercalls::removeKilledSaveFiles(place);
    FileDescriptor file = registercalls::openRegister(place, m_fileName);
    if (!file.isValid())
        return failed(false);
    const bool read = registercalls::readRecords(file.get(), table, vars);
    if (!file.close() || !read)
        return failed(true);
    m_refusal.inStep();
    return OpenResult::Opened;
}

} // namespace tickets
