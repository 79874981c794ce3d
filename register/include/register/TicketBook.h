// The register as the windows work on it: the ticket table, the program variables and the
// register file, with the operations that change tickets. Every change ends with a save of
// the whole file; a failed save is announced, never returned to the window that asked.
#pragma once

#include "register/NewTicketEntry.h"
#include "register/RegisterFile.h"
#include "register/RegisterFileName.h"
#include "register/TicketContents.h"
#include "register/TicketOutcome.h"

#include <QObject>

#include <optional>

namespace tickets {

class TicketBook : public QObject
{
    Q_OBJECT
public:
    explicit TicketBook(QString fileName = QString::fromLatin1(kRegisterFileName),
                        QObject *parent = nullptr);

    TicketTable &table() { return m_register.table; }
    const TicketTable &table() const { return m_register.table; }
    ProgramVariables &vars() { return m_register.vars; }
    const ProgramVariables &vars() const { return m_register.vars; }
    // Table and variables together, for the code that reads them (receipts, reports).
    TicketContents &contents() { return m_register; }
    const TicketContents &contents() const { return m_register; }
    const RegisterFile &file() const { return m_file; }
    // Saves need the lock from now on (RegisterFile::requireLock).
    void requireLock(RegisterLock &lock) { m_file.requireLock(lock); }

    // Rewrites the register file from the table and the variables; on failure emits
    // saveFailed and returns false. Every attempt, failed or not, emits saveAttempted first.
    bool save();
    // Reads the register file below the tickets the table has (RegisterFile::open).
    RegisterFile::OpenResult open();

    // Takes the entry in as the next ticket (row RecordCount + 1) and saves. A refused entry
    // changes nothing and is not saved.
    std::optional<tickets::IntakeRefusal> takeIn(const tickets::Entry &entry);

    // Writes the outcome into the row and saves.
    void recordOutcome(int row, const TicketOutcome &outcome);

    // Deletes the ticket of the row, closing the gap, and saves; false, with nothing changed,
    // when the row holds no ticket.
    bool deleteTicket(int row);

    // Sets the three header lines of the receipts and saves.
    void setReceiptLines(const QString &firm, const QString &master, const QString &contacts);

    // Marks whether the row's intake receipt was printed. The one change that is not saved at
    // once: it reaches the file with the next save.
    enum class ReceiptMark { Printed, Declined };
    void markReceipt(int row, ReceiptMark mark);

signals:
    // Right before the file is written, with the table and the variables as they are saved.
    void saveAttempted();
    void saveFailed();

private:
    TicketContents m_register;
    RegisterFile m_file;
};

} // namespace tickets
