// What the program would skip, cut or refuse in a register file, record by record.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace tools {

struct Finding
{
    enum class Kind {
        // The file is not one that a save of the program wrote whole.
        LongText, // a length byte above 50: the program reads 50 characters
        EmptyTicketNo, // the program skips the record
        PartialRecord, // bytes after the last whole record: never read
        TooManyTickets, // more tickets than the table holds: the program refuses the file
        CounterDiffers, // the program takes the last record's counter
        HeaderLineDiffers, // ... and its receipt header lines
        // What the program itself can leave in a register.
        CounterNotAbove, // the next new ticket may get a number already given
        DuplicateTicketNo, // a second "Загрузить" appends every ticket again
        ReturnDateForm, // not DD.MM.YYYY: the period report cannot place it
        CostNotWhole, // the period report stops with an error on it
        ChargedNotWhole,
    };
    Kind kind;
    qsizetype record; // 1-based; the partial record is the one after the last whole one
    QString text; // the line of the report, in Russian

    // Whether the finding means the file is damaged rather than merely odd.
    bool damage() const { return kind <= Kind::HeaderLineDiffers; }
};

struct CheckReport
{
    qsizetype records = 0; // whole records
    qsizetype tickets = 0; // records the program reads as tickets
    std::vector<Finding> findings; // in record order

    bool clean() const { return findings.empty(); }
    bool damaged() const;
    // The report lines, then the summary line.
    QStringList lines() const;
};

// Reads the register's bytes as the program does and reports everything it would not take
// as it stands. Writes nothing.
CheckReport checkRegister(const QByteArray &bytes);

} // namespace tools
