// The checks run over the file's records, with the program's own record decoder.
#include "tools/RegisterCheck.h"

#include "platform/IntegerText.h"
#include "register/TicketRecord.h"
#include "tools/RegisterInput.h"

#include <QHash>

#include <algorithm>

namespace tools {
namespace {

using namespace tickets;

// Fields are numbered from 0 and the contacts field is the highest one checked, so the loop over a
// record's fields ends with it.
constexpr int kFieldCount = kContactsField + 1;

// The three receipt header lines have their names here; a ticket column takes its name from
// kHeaderTexts, so field must be a valid index there.
QString fieldName(int field)
{
    switch (field) {
    case kFirmField:
        return QStringLiteral("Название и адрес Вашей фирмы");
    case kMasterField:
        return QStringLiteral("Ф.И.О. мастера");
    case kContactsField:
        return QStringLiteral("Контактная информация мастера");
    default:
        return QString::fromUtf16(kHeaderTexts[field]);
    }
}

int lengthByte(const char *field)
{
    // Where char is signed, a length byte of 200 would read as -56 and slip under the limit of 50;
    // the cast keeps it 200.
    return static_cast<unsigned char>(field[0]);
}

// Compares each record with the last one that has a ticket number, because the program takes the
// counter and header lines from there. The constructor finds that record, run() decodes it and
// then walks the file forwards, gathering findings in m_report.
class Checker
{
public:
    explicit Checker(const QByteArray &bytes)
        : m_bytes(bytes)
    {
        m_report.records = bytes.size() / kRecordSize;
        // Searched from the end, so the first hit is the last ticket record; without one m_last
        // stays 0.
        for (qsizetype i = m_report.records; i > 0; --i) {
            if (recordHasTicketNo(record(i))) {
                m_last = i;
                break;
            }
        }
    }

    CheckReport run()
    {
        // Must come before the loop, whose checks read m_lastRecord. If m_last is 0, no record
        // gets as far as those checks.
        if (m_last > 0)
            m_lastRecord = decodeRecord(record(m_last));
        for (qsizetype i = 1; i <= m_report.records; ++i)
            checkRecord(i);
        const qsizetype rest = m_bytes.size() % kRecordSize;
        if (rest > 0)
            add(Finding::Kind::PartialRecord, m_report.records + 1,
                QStringLiteral("Конец файла: %1 байт после последней целой записи, программа их "
                               "не читает")
                    .arg(rest));
        // Moves the report out of the member, so a Checker can be run only once.
        return std::move(m_report);
    }

private:
    QByteArrayView record(qsizetype number) const
    {
        // number is 1-based: record 1 starts at offset 0. The view is not bounds-checked, so
        // number must lie between 1 and m_report.records.
        return QByteArrayView(m_bytes.constData() + (number - 1) * kRecordSize, kRecordSize);
    }

    void add(Finding::Kind kind, qsizetype number, QString text)
    {
        m_report.findings.push_back({kind, number, std::move(text)});
    }

    void addForRecord(Finding::Kind kind, qsizetype number, const QString &text)
    {
        // The text goes in last, so a percent sign that came from the file is not taken for a
        // placeholder of this pattern.
        add(kind, number, QStringLiteral("Запись %1: %2").arg(number).arg(text));
    }

    void checkRecord(qsizetype number)
    {
        const QByteArrayView bytes = record(number);
        // Runs before the ticket number test, so overlong fields are reported even in records the
        // program skips.
        for (int f = 0; f < kFieldCount; ++f) {
            const int length = lengthByte(bytes.data() + f * kFieldSize);
            if (length > kMaxFieldText)
                addForRecord(Finding::Kind::LongText, number,
                             QStringLiteral("в поле «%1» длина %2 больше 50, программа возьмёт "
                                            "первые 50 знаков")
                                 .arg(fieldName(f))
                                 .arg(length));
        }
        if (!recordHasTicketNo(bytes)) {
            addForRecord(Finding::Kind::EmptyTicketNo, number,
                         QStringLiteral("пустой номер квитанции, программа пропустит запись"));
            return;
        }
        ++m_report.tickets;
        // Equality, not "greater than", reports the excess once, at the first ticket over the
        // limit.
        if (m_report.tickets == qsizetype(kMaxTickets) + 1)
            addForRecord(Finding::Kind::TooManyTickets, number,
                         QStringLiteral("квитанций больше %1, программа не откроет базу целиком")
                             .arg(kMaxTickets));

        const TicketRecord ticket = decodeRecord(bytes);
        checkAgainstLast(number, bytes, ticket);
        checkTicketNo(number, bytes, ticket);
        checkCells(number, ticket);
    }

    void checkAgainstLast(qsizetype number, QByteArrayView bytes, const TicketRecord &ticket)
    {
        // The last record would only be compared with itself.
        if (number == m_last)
            return;
        if (ticket.nextTicketNo != m_lastRecord.nextTicketNo)
            addForRecord(Finding::Kind::CounterDiffers, number,
                         QStringLiteral("счётчик квитанций %1, а в последней записи %2; "
                                        "программа возьмёт %2")
                             .arg(ticket.nextTicketNo)
                             .arg(m_lastRecord.nextTicketNo));
        const QByteArrayView last = record(m_last);
        for (int f : {kFirmField, kMasterField, kContactsField}) {
            // Only the bytes counted by the length byte, 50 at most, are compared; leftovers
            // behind the text make no difference.
            if (fieldBytes(bytes, f) != fieldBytes(last, f))
                addForRecord(Finding::Kind::HeaderLineDiffers, number,
                             QStringLiteral("строка «%1» не такая, как в последней записи; "
                                            "программа возьмёт строку последней записи")
                                 .arg(fieldName(f)));
        }
    }

    void checkTicketNo(qsizetype number, QByteArrayView bytes, const TicketRecord &ticket)
    {
        const QString &ticketNo = ticket.cells[colTicketNo];
        // The key is the raw bytes, so "7" and "07" are different numbers. toByteArray() gives the
        // hash its own copy.
        const QByteArray key = fieldBytes(bytes, colTicketNo).toByteArray();
        const auto seen = m_numbers.constFind(key);
        // A duplicate is not inserted, so the entry keeps the first holder: with one number in
        // records 2, 5 and 9, both 5 and 9 are reported against 2.
        if (seen != m_numbers.cend())
            addForRecord(
                Finding::Kind::DuplicateTicketNo, number,
                QStringLiteral("номер квитанции %1 уже есть в записи %2").arg(ticketNo).arg(*seen));
        else
            m_numbers.insert(key, number);
        qint32 value = 0;
        // With the counter at 12, ticket 12 is reported and ticket 11 is not. A number that does
        // not convert to an integer is left out.
        if (platform::tryStrToInt(ticketNo, value) && value >= m_lastRecord.nextTicketNo)
            addForRecord(Finding::Kind::CounterNotAbove, number,
                         QStringLiteral("номер квитанции %1 не меньше счётчика %2, новая "
                                        "квитанция может получить тот же номер")
                             .arg(ticketNo)
                             .arg(m_lastRecord.nextTicketNo));
    }

    void checkCells(qsizetype number, const TicketRecord &ticket)
    {
        const QString &returned = ticket.cells[colReturnDate];
        // An empty cell is accepted here and in both sums below. "1.2.2020" fails for its length,
        // "31.02.2020" because there is no such day.
        if (!returned.isEmpty() && !dateOfText(returned))
            addForRecord(Finding::Kind::ReturnDateForm, number,
                         QStringLiteral("дата возврата «%1» не в виде ДД.ММ.ГГГГ, отчёт за "
                                        "период её не учтёт")
                             .arg(returned));
        // Only receives the converted sums; the checks use just the success of the conversion.
        qint32 value = 0;
        const QString &cost = ticket.cells[colCost];
        if (!cost.isEmpty() && !platform::tryStrToInt(cost, value))
            addForRecord(Finding::Kind::CostNotWhole, number,
                         QStringLiteral("себестоимость «%1» не целое число, отчёт за период "
                                        "остановится на ней")
                             .arg(cost));
        const QString &charged = ticket.cells[colCharged];
        if (!charged.isEmpty() && !platform::tryStrToInt(charged, value))
            addForRecord(Finding::Kind::ChargedNotWhole, number,
                         QStringLiteral("цена «%1» не целое число, отчёт за период "
                                        "остановится на ней")
                             .arg(charged));
    }

    // A reference, not a copy: the caller's bytes must outlive the Checker.
    const QByteArray &m_bytes;
    CheckReport m_report;
    qsizetype m_last = 0; // the last record with a ticket number, 0 for none
    TicketRecord m_lastRecord;
    QHash<QByteArray, qsizetype> m_numbers; // ticket number -> first record holding it
};

} // namespace

Finding::Effect CheckReport::worst() const
{
    // None is the answer for a report without findings. std::max compares enumerator values, so
    // Finding::Effect has to be declared from mildest to gravest.
    Finding::Effect worst = Finding::Effect::None;
    for (const Finding &finding : findings)
        worst = std::max(worst, finding.effect());
    return worst;
}

// Keeps the order of the findings and leaves out the summary line that lines() adds.
QStringList CheckReport::linesOf(Finding::Effect effect) const
{
    QStringList out;
    for (const Finding &finding : findings) {
        if (finding.effect() == effect)
            out << finding.text;
    }
    return out;
}

QStringList CheckReport::lines() const
{
    QStringList out;
    out.reserve(qsizetype(findings.size()) + 1);
    for (const Finding &finding : findings)
        out << finding.text;
    const QString counts = QStringLiteral("Записей: %1, квитанций: %2.").arg(records).arg(tickets);
    // The summary is added even when nothing was found, so the list is never empty.
    out << (clean() ? counts + QStringLiteral(" Замечаний нет.")
                    : counts + QStringLiteral(" Замечаний: %1.").arg(findings.size()));
    return out;
}

CheckReport checkRegister(const QByteArray &bytes)
{
    // The temporary Checker lives until run() has returned, and the report owns its texts, so
    // nothing in it points into bytes.
    return Checker(bytes).run();
}

} // namespace tools
