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
        // The program opens the file without its whole contents.
        LongText, // a length byte above 50: the program reads 50 characters
        EmptyTicketNo, // the program skips the record
        TooManyTickets, // more tickets than the table holds: the program refuses the file
        // Not as one save of the program left it, but opened without losing a ticket.
        PartialRecord, // bytes after the last whole record: never read
        CounterDiffers, // the program takes the last record's counter
        HeaderLineDiffers, // ... and its receipt header lines
        // What the program itself can leave in a register.
        CounterNotAbove, // the next new ticket may get a number already given
        DuplicateTicketNo, // a second "Загрузить" appends every ticket again
        ReturnDateForm, // not DD.MM.YYYY: the period report cannot place it
        CostNotWhole, // the period report stops with an error on it
        ChargedNotWhole,
    };
    // What opening the file makes of what the finding names, from least to worst.
    enum class Effect {
        None,
        NotOneSave, // taken as it is; the file was not written by one save
        Loses, // tickets or texts of the file do not reach the table whole
    };
    Kind kind;
    qsizetype record; // 1-based; the partial record is the one after the last whole one
    QString text; // the line of the report, in Russian

    Effect effect() const
    {
        return kind <= Kind::TooManyTickets   ? Effect::Loses
            : kind <= Kind::HeaderLineDiffers ? Effect::NotOneSave
                                              : Effect::None;
    }
};

struct CheckReport
{
    qsizetype records = 0; // whole records
    qsizetype tickets = 0; // records the program reads as tickets
    std::vector<Finding> findings; // in record order

    bool clean() const { return findings.empty(); }
    // The worst effect of the findings, None for none.
    Finding::Effect worst() const;
    // The lines of the findings of that effect.
    QStringList linesOf(Finding::Effect effect) const;
    // The report lines, then the summary line.
    QStringList lines() const;
};

// Reads the register's bytes as the program does and reports everything it would not take
// as it stands. Writes nothing.
CheckReport checkRegister(const QByteArray &bytes);

} // namespace tools
