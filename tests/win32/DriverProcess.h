// The Windows tests' driver (win32_driver.exe beside the test programs), started in the
// working folder, and what it saves.
#pragma once

#include "register/TicketColumns.h"
#include "register/TicketTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStringList>

namespace win32test {

inline void startDriver(QProcess &process, const QStringList &arguments)
{
    process.setProgram(QCoreApplication::applicationDirPath()
                       + QStringLiteral("/win32_driver.exe"));
    process.setArguments(arguments);
    process.setWorkingDirectory(QDir::currentPath());
    process.start();
}

// The tickets of the registers that the driver saves in turn.
inline void fillTickets(tickets::TicketTable &table, int count)
{
    for (int row = 1; row <= count; ++row) {
        table.setCell(tickets::colTicketNo, row, QString::number(row));
        table.setCell(tickets::colClientName, row,
                      QStringLiteral("Клиент %1 из %2").arg(row).arg(count));
    }
}

} // namespace win32test
