// The backup copy that the daily task makes: the register of a folder copied by
// tolvik-register into the folder's backups, with no console window.
#pragma once

#include <string>

namespace starter {

// What tolvik-register ends with when a copy could not be made.
constexpr int kBackupFailed = 2;
// tolvik-register's report of the last copy, in the register's folder.
constexpr const wchar_t *kBackupLogName = L"tolvik-backup.log";

// Runs programFolder\tolvik-register.exe backup registerFolder\base.dat --to
// registerFolder\backups in registerFolder, below normal priority and with no console
// window, its report written into registerFolder\tolvik-backup.log, and waits for it; its
// exit status. Nothing is done, successfully, while the folder
// has no register yet.
int backUpRegister(const std::wstring &registerFolder, const std::wstring &programFolder);

} // namespace starter
