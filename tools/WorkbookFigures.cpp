// Gathering the summary sheets' figures.
#include "tools/WorkbookFigures.h"

#include "platform/Cp1251.h"
#include "platform/IntegerText.h"
#include "register/PackedRows.h"
#include "tools/RegisterInput.h"

#include <algorithm>
#include <limits>

namespace tools {
namespace {

using namespace tickets;

// Dates of earlier years are refused, which also keeps every month index positive, as the division
// and remainder in monthOfIndex need.
constexpr int kFirstYear = 1900;
constexpr int kMonths = 12;
// Marks an intake date that could not be read, in the packed records of visits and waiting
// tickets; dayOf turns it back into an empty optional.
constexpr qint32 kNoDay = std::numeric_limits<qint32>::min();
constexpr quint32 kNoText = std::numeric_limits<quint32>::max();
// The cells the waiting sheet shows, kept of each ticket not handed back.
constexpr int kWaitingColumns[] = {colTicketNo, colClientName, colClientPhone, colPhoneModel,
                                   colImei,     colFault,      colIntakeDate,  colStatus};

std::optional<QDate> dayOf(qint32 julianDay)
{
    if (julianDay == kNoDay)
        return std::nullopt;
    return QDate::fromJulianDay(julianDay);
}

// The value of a date text's piece when it is digits alone. The pieces have a fixed width, so
// each value then has one text: the months and years are those of the report, which compares
// the pieces as texts.
std::optional<int> digitsValue(QStringView digits)
{
    const std::optional<qint64> value = platform::readWholeNumber(
        digits, platform::NumberForm::Digits, std::numeric_limits<int>::max());
    if (!value)
        return std::nullopt;
    return int(*value);
}

// The year the report's year mode reads from a date text, when it is one from 1900 on.
std::optional<int> yearOfDateText(QStringView date)
{
    const QStringView piece = ReportPeriod::keyOf(ReportPeriod::Mode::Year, date);
    if (piece.size() != 4)
        return std::nullopt;
    const std::optional<int> year = digitsValue(piece);
    if (!year || *year < kFirstYear)
        return std::nullopt;
    return year;
}

// Numbers the months without gaps, so that the next month is always one more, across a new year
// too. March 2024 is 2024 * 12 + 2 = 24290, and monthOfIndex gets back 24290 / 12 = 2024 and 24290
// % 12 + 1 = 3.
int monthIndex(const QDate &month)
{
    return month.year() * kMonths + month.month() - 1;
}

QDate monthOfIndex(int index)
{
    return QDate(index / kMonths, index % kMonths + 1, 1);
}

// A handed back ticket goes through here once for its month and once more for its year, so each of
// the two lines keeps its own sums and its own list of the cells that could not be read.
void addHandedBack(PeriodLine &line, const RowCells &cells)
{
    const UnreadableAmounts unreadable
        = line.handedBack.addTicket(cells[colCost], cells[colCharged]);
    if (unreadable.cost)
        line.unreadable << unreadableCellName(cells[colTicketNo], cells[colCost]);
    if (unreadable.charged)
        line.unreadable << unreadableCellName(cells[colTicketNo], cells[colCharged]);
}

} // namespace

// The day is not examined here, only the month and the year; dateOfText is the one that asks for a
// whole valid date. A ticket may therefore have a month and still no intake day.
std::optional<QDate> monthOfDateText(QStringView date)
{
    const QStringView piece = ReportPeriod::keyOf(ReportPeriod::Mode::Month, date);
    if (piece.size() != 7 || piece[2] != u'.')
        return std::nullopt;
    const std::optional<int> month = digitsValue(piece.first(2));
    const std::optional<int> year = yearOfDateText(date);
    if (!month || !year || *month < 1 || *month > kMonths)
        return std::nullopt;
    return QDate(*year, *month, 1);
}

QString unreadableCellName(const QString &ticketNo, const QString &text)
{
    return QStringLiteral("№ %1: «%2»").arg(ticketNo, text);
}

// The month and the year are read separately: a ticket whose month cannot be read is counted in
// m_undated, and still in its year if that can be read. Only an empty return date makes a ticket a
// waiting one; a return text that is no date counts as handed back, among the undated.
void WorkbookFigures::addTicket(const RowCells &cells)
{
    const QString &intakeText = cells[colIntakeDate];
    const std::optional<QDate> intakeMonth = monthOfDateText(intakeText);
    ++(intakeMonth ? m_months[monthIndex(*intakeMonth)] : m_undated).takenIn;
    if (const std::optional<int> year = yearOfDateText(intakeText))
        ++m_years[*year].takenIn;

    const std::optional<QDate> intake = dateOfText(intakeText);
    const QString &returnText = cells[colReturnDate];
    if (returnText.isEmpty()) {
        // The shown cells one after another, added as one, so that they stay together.
        m_packedCells.resize(0);
        for (int column : kWaitingColumns) {
            PackedTexts::pack(cells[column], m_packed);
            m_packedCells.append(m_packed);
        }
        m_waiting.push_back(
            {m_texts.add(m_packedCells), intake ? qint32(intake->toJulianDay()) : kNoDay});
    } else {
        const std::optional<QDate> month = monthOfDateText(returnText);
        addHandedBack(month ? m_months[monthIndex(*month)] : m_undated, cells);
        if (const std::optional<int> year = yearOfDateText(returnText))
            addHandedBack(m_years[*year], cells);
    }

    // The phone's text as typed is the key, so two spellings of one number give two lines. A
    // ticket with both a phone and an IMEI is counted in both tables.
    const QString &phone = cells[colClientPhone];
    // "-" is what the counter types for a client without a phone.
    if (!phone.isEmpty() && phone != u"-")
        addVisit(m_clients, phone, cells, intake);
    if (!cells[colImei].isEmpty())
        addVisit(m_phones, cells[colImei], cells, intake);
}

void WorkbookFigures::PackedTexts::pack(QStringView text, QByteArray &packed)
{
    // The caller's buffer is refilled from the start, so whatever it held before is gone after
    // this call.
    packed.resize(0);
    bool codePage = true;
    for (QChar ch : text) {
        // cp1251Byte answers '?' for a character the code page lacks, so a '?' that does not come
        // from a real question mark sends the whole text to UTF-8.
        if (platform::cp1251Byte(ch) == '?' && ch != u'?') {
            codePage = false;
            break;
        }
    }
    const QByteArray utf8 = codePage ? QByteArray() : text.toUtf8();
    // The length and the kind, seven bits a byte, low bits first.
    quint64 head = quint64(codePage ? text.size() : utf8.size()) << 1 | (codePage ? 0 : 1);
    // The loop runs at least once, so an empty text still takes one zero byte. A code page text of
    // 100 characters has the head 200, written as 0xC8 (the low seven bits, 72, with the high bit
    // for "more follows") and then 0x01.
    do {
        packed.append(char((head & 0x7F) | (head > 0x7F ? 0x80 : 0)));
        head >>= 7;
    } while (head != 0);
    if (codePage)
        platform::appendCp1251(text, packed);
    else
        packed.append(utf8);
}

// A text's place: its block in the high bits, where it starts in the block in the low ones.
constexpr int kBlockBits = 20;
constexpr qsizetype kBlockSize = qsizetype(1) << kBlockBits;

// Returns the place where the bytes begin, which is the block's size before they are appended.
// With 5 bytes already in the third block that is 2 << 20 | 5 = 2097157. The bytes are never split
// between blocks, which lets them be read back as one view.
quint32 WorkbookFigures::PackedTexts::add(QByteArrayView packed)
{
    // A text longer than a block has a block of its own.
    if (m_blocks.empty() || m_blocks.back().size() + packed.size() > kBlockSize) {
        m_blocks.emplace_back();
        m_blocks.back().reserve(std::max(kBlockSize, packed.size()));
    }
    QByteArray &block = m_blocks.back();
    const auto at = quint32((m_blocks.size() - 1) << kBlockBits | std::size_t(block.size()));
    block.append(packed);
    return at;
}

// The view runs to the end of the block, past the text itself; the text's own head tells where it
// stops.
QByteArrayView WorkbookFigures::PackedTexts::bytesAt(quint32 at) const
{
    return QByteArrayView(m_blocks[at >> kBlockBits]).sliced(at & (kBlockSize - 1));
}

// A comparison of beginnings is enough for whole texts, because the length and the kind come
// first: a longer text differs already in its head.
bool WorkbookFigures::PackedTexts::holds(quint32 at, QByteArrayView packed) const
{
    return bytesAt(at).startsWith(packed);
}

// Reverses pack: the bytes 0xC8 0x01 give 72 + (1 << 7) = 200, whose lowest bit 0 means code page
// and whose half is the length, 100.
quint32 WorkbookFigures::PackedTexts::unpack(quint32 at, QString &text) const
{
    const QByteArrayView bytes = bytesAt(at);
    quint64 head = 0;
    qsizetype used = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(bytes[used++]);
        head |= quint64(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0)
            break;
    }
    const QByteArrayView content = bytes.sliced(used, qsizetype(head >> 1));
    if (head & 1)
        text = QString::fromUtf8(content);
    else
        tickets::decodeInto(content, text);
    // The next text of the same ticket follows in the same block.
    return at + quint32(used + content.size());
}

// Finds the key's slot, or the free one where it belongs, stepping on from the hash and round the
// end of the table. A slot holds the line's index plus one, 0 being free. The mask needs a table
// size that is a power of two, and the search ends only if some slot is free. The reference lasts
// until the table is replaced.
quint32 &WorkbookFigures::slotOf(Visits &visits, QByteArrayView packedKey, std::size_t hash)
{
    const std::size_t mask = visits.table.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        quint32 &slot = visits.table[i];
        if (slot == 0 || m_texts.holds(visits.lines[slot - 1].key, packedKey))
            return slot;
    }
}

void WorkbookFigures::addVisit(Visits &visits, const QString &key, const RowCells &cells,
                               const std::optional<QDate> &intake)
{
    // Kept at most half full, so that a free slot ends every search.
    if (2 * (visits.lines.size() + 1) > visits.table.size()) {
        // Starts at 64 slots and doubles: with 32 lines, 2 * 33 > 64 brings 128. This must come
        // before the new key is packed, since refilling the table overwrites m_packed.
        std::vector<quint32> table(std::max<std::size_t>(64, 2 * visits.table.size()), 0);
        // slotOf searches visits.table, so the empty table has to be in place before the lines are
        // entered again.
        std::swap(visits.table, table);
        QString text;
        for (std::size_t line = 0; line < visits.lines.size(); ++line) {
            // Hashes are not stored, so each key is unpacked and packed again; that has to give
            // the same bytes as before, or later searches would miss the line.
            m_texts.unpack(visits.lines[line].key, text);
            PackedTexts::pack(text, m_packed);
            slotOf(visits, m_packed, qHash(QByteArrayView(m_packed))) = quint32(line + 1);
        }
    }
    PackedTexts::pack(key, m_packed);
    quint32 &slot = slotOf(visits, m_packed, qHash(QByteArrayView(m_packed)));
    if (slot == 0) {
        Visit line;
        line.key = m_texts.add(m_packed);
        line.lastClient = kNoText;
        line.firstIntake = line.lastIntake = kNoDay;
        visits.lines.push_back(line);
        slot = quint32(visits.lines.size());
    }
    // Taken only after a possible push_back, which may move the lines.
    Visit &line = visits.lines[slot - 1];
    ++line.tickets;
    if (intake) {
        const auto day = qint32(intake->toJulianDay());
        if (line.firstIntake == kNoDay || day < line.firstIntake)
            line.firstIntake = day;
        if (line.lastIntake == kNoDay || day > line.lastIntake)
            line.lastIntake = day;
    }
    double charged = 0;
    if (readAmount(cells[colCharged], charged)) {
        line.chargedSum += charged;
    } else {
        // A negative index means no unreadable amount so far. The lists stand apart from the
        // lines, in one vector shared by clients and phones, and a line gets one only when it
        // needs it.
        if (line.unreadable < 0) {
            line.unreadable = qint32(m_unreadable.size());
            m_unreadable.emplace_back();
        }
        m_unreadable[std::size_t(line.unreadable)]
            << unreadableCellName(cells[colTicketNo], cells[colCharged]);
    }
    // The same client as last time takes no room again.
    PackedTexts::pack(cells[colClientName], m_packed);
    // The last client is that of the ticket added last, whatever its date. kNoText is no place in
    // the blocks, so it is tested before holds looks there.
    if (line.lastClient == kNoText || !m_texts.holds(line.lastClient, m_packed))
        line.lastClient = m_texts.add(m_packed);
}

// Lines with the most tickets come first, and equal ones stay in the order they were first met.
// One VisitLine is refilled for every call, so take must copy what it wants to keep.
void WorkbookFigures::forEachVisit(VisitKey key,
                                   const std::function<void(const VisitLine &)> &take) const
{
    const Visits &visits = key == VisitKey::ClientPhone ? m_clients : m_phones;
    std::vector<quint32> order(visits.lines.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = quint32(i);
    std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
        return visits.lines[a].tickets > visits.lines[b].tickets;
    });
    VisitLine line;
    for (quint32 at : order) {
        const Visit &visit = visits.lines[at];
        m_texts.unpack(visit.key, line.key);
        m_texts.unpack(visit.lastClient, line.lastClient);
        line.tickets = visit.tickets;
        line.firstIntake = dayOf(visit.firstIntake);
        line.lastIntake = dayOf(visit.lastIntake);
        line.chargedSum = visit.chargedSum;
        line.unreadable
            = visit.unreadable < 0 ? QStringList() : m_unreadable[std::size_t(visit.unreadable)];
        take(line);
    }
}

std::vector<VisitLine> WorkbookFigures::clients() const
{
    std::vector<VisitLine> lines;
    forEachVisit(VisitKey::ClientPhone, [&](const VisitLine &line) { lines.push_back(line); });
    return lines;
}

std::vector<VisitLine> WorkbookFigures::phones() const
{
    std::vector<VisitLine> lines;
    forEachVisit(VisitKey::Imei, [&](const VisitLine &line) { lines.push_back(line); });
    return lines;
}

// Months without tickets between the first and the last get an empty line: tickets of January and
// April alone give four lines. The undated figures are not among them.
std::vector<MonthLine> WorkbookFigures::months() const
{
    std::vector<MonthLine> lines;
    if (m_months.empty())
        return lines;
    const int first = m_months.begin()->first;
    const int last = m_months.rbegin()->first;
    lines.reserve(std::size_t(last - first + 1));
    for (int index = first; index <= last; ++index) {
        const auto found = m_months.find(index);
        lines.push_back(
            {monthOfIndex(index), found == m_months.end() ? PeriodLine() : found->second});
    }
    return lines;
}

// The range comes from the months, not from m_years, so that both lists span the same years.
std::vector<YearLine> WorkbookFigures::years() const
{
    std::vector<YearLine> lines;
    if (m_months.empty())
        return lines;
    const int first = monthOfIndex(m_months.begin()->first).year();
    const int last = monthOfIndex(m_months.rbegin()->first).year();
    for (int year = first; year <= last; ++year) {
        const auto found = m_years.find(year);
        lines.push_back({year, found == m_years.end() ? PeriodLine() : found->second});
    }
    return lines;
}

void WorkbookFigures::forEachWaiting(const std::function<void(const WaitingTicket &)> &take) const
{
    std::vector<Waiting> order(m_waiting.begin(), m_waiting.end());
    std::stable_sort(order.begin(), order.end(), [](const Waiting &a, const Waiting &b) {
        // kNoDay is the smallest value and would sort first; this puts tickets without a readable
        // intake date after all the others, in the order they were added.
        if (a.intake == kNoDay || b.intake == kNoDay)
            return a.intake != kNoDay && b.intake == kNoDay;
        return a.intake < b.intake;
    });
    WaitingTicket ticket;
    for (const Waiting &waiting : order) {
        // Follows the cells from one to the next, so the columns must be walked in the same order
        // in which addTicket packed them.
        quint32 at = waiting.cells;
        for (int column : kWaitingColumns)
            at = m_texts.unpack(at, ticket.cells[column]);
        ticket.intake = dayOf(waiting.intake);
        take(ticket);
    }
}

std::vector<WaitingTicket> WorkbookFigures::waiting() const
{
    std::vector<WaitingTicket> tickets;
    forEachWaiting([&](const WaitingTicket &ticket) { tickets.push_back(ticket); });
    return tickets;
}

} // namespace tools
