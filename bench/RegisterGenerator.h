// Made-up registers of a busy repair shop, of any size up to the full table, for the
// benchmarks.
#pragma once

#include "register/TicketContents.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

namespace benchdata {

// The tickets of a shop that has kept every ticket for years: Russian client names, makers
// and models of the shop's lists and typed ones, IMEIs, faults from the list and typed, intake
// dates spread over six years, outcomes with hand-back dates, costs and charges, receipt
// marks. The typed texts take every length from 0 to 50 characters, and every text is within
// what one field of the register file holds, so the register reads back exactly as it was
// made. The same seed always gives the same register.
class RegisterGenerator
{
public:
    explicit RegisterGenerator(quint32 seed = 1);

    // Puts count tickets into rows 1 to count of an empty register and sets RecordCount,
    // NextTicketNo and the receipt header lines.
    void fill(tickets::TicketContents &reg, int count);

private:
    int between(int lowest, int highest); // both included
    bool chance(int percent);
    const QString &pick(const QStringList &list);
    // An entry of the new-ticket dialog's list, other than the custom one.
    const QString &listedMaker();
    const QString &listedFault();
    QString digits(int count);
    QString textOfLength(const QStringList &words, int length);

    QString clientName();
    QString clientPhone();
    QString phoneModel();
    QString imei();
    QString batteryNo();
    QString fault();
    QString estimatedPrice();
    QString kit();
    QString receiptMark();

    QRandomGenerator m_random;
};

// Writes a register of count made-up tickets to fileName through the program's own register
// file, so that the file is exactly what the program writes. Returns false when the file
// could not be written.
bool writeRegister(int count, const QString &fileName, quint32 seed = 1);

} // namespace benchdata
