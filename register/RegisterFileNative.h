// What the register file needs of the system, behind one small interface: a file for POSIX
// (descriptors of the register's folder, rename or a write in place) and one for Windows
// (ReplaceFileW). The rules, when a save is refused and what each kind of place means, are in
// RegisterFile.cpp.
#pragma once

#include "register/FileDescriptor.h"
#include "register/ProgramVariables.h"
#include "register/RegisterEncoder.h"
#include "register/RegisterLock.h"
#include "register/RegisterPlace.h"
#include "register/TicketTable.h"

#include <QString>

namespace tickets::registercalls {

// Before the register's place is looked at: what a save killed midway left in its place is
// put right, where the system's saves can leave the register under another name.
void finishKilledSave(const QString &fileName);
// Before an open reads the register found at place (or finds none): the files a killed save
// left beside it are removed.
void removeKilledSaveFiles(const RegisterPlace &place);

// Opens the register found at place, named fileName, for reading and writing, as both
// operations need; never blocks, and never opens what has turned into something else.
FileDescriptor openRegister(const RegisterPlace &place, const QString &fileName);
// Reads the whole open file into the table.
bool readRecords(int file, TicketTable &table, ProgramVariables &vars);

enum class Saved {
    Done,
    Failed, // nothing changed
    DoneUnsynced, // in place, but it may not survive a power cut
};
// Writes the first register where there is none.
Saved saveNew(const RegisterPlace &place, const QString &fileName, RegisterEncoder &encoder,
              RegisterLock *lock);
// Writes the register over the one found at place, which `file` holds open for reading and
// writing; with a lock, the file that then has the register's name is the one it holds.
bool saveOver(const RegisterPlace &place, const QString &fileName, FileDescriptor file,
              const TicketTable &table, const ProgramVariables &vars, RegisterLock *lock);

} // namespace tickets::registercalls
