// Taking a ticket in, without a window: the checks in their order, the row a ticket becomes,
// the counter, and the refusals when there is no room.
#include "TestMain.h"
#include "register/NewTicketEntry.h"

#include <QTest>

#include <limits>

using namespace tickets;
using tickets::Entry;
using tickets::Field;
using tickets::NoRoom;

// Follows a ticket from the filled-in entry to its row in the table. Small tables of cases check
// firstMissingField, ticketCells, the number counter and intakeRefusal one by one; the last test
// runs appendTicket on a real TicketTable and looks at both the row and the counters. Most cases
// start from filledEntry and change only the fields they are about, so a failing row points at
// those fields. The metatype declarations let these types be used as test data columns.
Q_DECLARE_METATYPE(std::optional<Field>)
Q_DECLARE_METATYPE(std::optional<NoRoom>)
Q_DECLARE_METATYPE(tickets::Entry)

namespace {

// Sets only the text fields. The maker, the fault and the things handed over keep the defaults of
// Entry, and ticketRow_data relies on them: an unchanged entry must give "Nokia 3310", "не вкл."
// and "ТА;АКБ". Changing those defaults changes the expected texts there.
Entry filledEntry()
{
    Entry entry;
    entry.clientName = QStringLiteral("Иванов Иван");
    entry.clientPhone = QStringLiteral("8-912-345");
    entry.model = QStringLiteral("3310");
    entry.imei = QStringLiteral("35123");
    entry.batteryNo = QStringLiteral("BL-5C");
    entry.estimatedPrice = QStringLiteral("500");
    return entry;
}

} // namespace

class NewTicketEntryTest : public QObject
{
    Q_OBJECT
private slots:
    void firstMissingField_data();
    void firstMissingField();
    void ticketRow_data();
    void ticketRow();
    void counter_data();
    void counter();
    void refusals_data();
    void refusals();
    void appendedTicketAdvancesTheCounters();
};

void NewTicketEntryTest::firstMissingField_data()
{
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<std::optional<Field>>("missing");

    QTest::newRow("all filled") << filledEntry() << std::optional<Field>();
    Entry spaceName = filledEntry();
    // A single space passes, so the check is for an empty text and does not trim.
    spaceName.clientName = QStringLiteral(" ");
    QTest::newRow("a space is a name") << spaceName << std::optional<Field>();
    Entry noBatteryNoPrice = filledEntry();
    noBatteryNoPrice.batteryNo.clear();
    noBatteryNoPrice.estimatedPrice.clear();
    QTest::newRow("battery and price are not checked")
        << noBatteryNoPrice << std::optional<Field>();

    // Start of a chain in which each entry copies the one before and fills just the field last
    // reported, so the next field in the order must come up. Reordering the links or filling two
    // fields at once would hide a step of the order.
    Entry nothing;
    // Both lists have to stand on the custom entry, otherwise the custom maker and custom fault
    // would not be checked and their two links in the chain would report something else.
    nothing.makerIndex = tickets::kCustomEntry;
    nothing.faultIndex = tickets::kCustomEntry;
    QTest::newRow("all empty: the name first") << nothing << std::optional(Field::ClientName);
    Entry fromPhone = nothing;
    fromPhone.clientName = QStringLiteral("И");
    QTest::newRow("then the phone") << fromPhone << std::optional(Field::ClientPhone);
    Entry fromMaker = fromPhone;
    fromMaker.clientPhone = QStringLiteral("-");
    QTest::newRow("then the custom maker") << fromMaker << std::optional(Field::CustomMaker);
    Entry fromModel = fromMaker;
    fromModel.customMaker = QStringLiteral("Alcatel");
    QTest::newRow("then the model") << fromModel << std::optional(Field::Model);
    Entry fromImei = fromModel;
    fromImei.model = QStringLiteral("OT");
    QTest::newRow("then the IMEI") << fromImei << std::optional(Field::Imei);
    Entry fromFault = fromImei;
    fromFault.imei = QStringLiteral("1");
    QTest::newRow("then the custom fault") << fromFault << std::optional(Field::CustomFault);

    // The index just below the custom entry is the closest one at which the empty custom texts
    // must be ignored, so a comparison that is off by one shows up here.
    Entry listedMaker = filledEntry();
    listedMaker.makerIndex = tickets::kCustomEntry - 1;
    listedMaker.faultIndex = tickets::kCustomEntry - 1;
    QTest::newRow("custom fields count only for the last entry")
        << listedMaker << std::optional<Field>();
}

void NewTicketEntryTest::firstMissingField()
{
    QFETCH(Entry, entry);
    QFETCH(std::optional<Field>, missing);
    QCOMPARE(tickets::firstMissingField(entry), missing);
}

void NewTicketEntryTest::ticketRow_data()
{
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("kit");

    QTest::newRow("first entries, phone and battery") << filledEntry() << "Nokia 3310"
                                                      << "не вкл."
                                                      << "ТА;АКБ";
    // The custom texts take the place of the list texts: "Alcatel", a space and the model "3310"
    // make the phone cell.
    Entry custom = filledEntry();
    custom.makerIndex = tickets::kCustomEntry;
    custom.customMaker = QStringLiteral("Alcatel");
    custom.faultIndex = tickets::kCustomEntry;
    custom.customFault = QStringLiteral("трещина");
    custom.handedOver = {true, true, true};
    QTest::newRow("custom texts, everything handed over") << custom << "Alcatel 3310"
                                                          << "трещина"
                                                          << "ТА;АКБ;Зар";
    Entry shownDiffers = filledEntry();
    shownDiffers.faultIndex = 8;
    shownDiffers.handedOver = {false, true, false};
    QTest::newRow("the fault stored in Russian, battery alone") << shownDiffers << "Nokia 3310"
                                                                << "выключается"
                                                                << ";АКБ";
    // With index -1 the maker and fault texts are empty. The space between maker and model is
    // written all the same, which is why the expected model is " 3310" with a leading space.
    Entry noSelection = filledEntry();
    noSelection.makerIndex = -1;
    noSelection.faultIndex = -1;
    noSelection.handedOver = {false, false, false};
    QTest::newRow("no entry selected, nothing handed over") << noSelection << " 3310"
                                                            << ""
                                                            << "";
}

void NewTicketEntryTest::ticketRow()
{
    QFETCH(Entry, entry);
    QFETCH(QString, model);
    QFETCH(QString, fault);
    QFETCH(QString, kit);

    // The cells are gathered twice: RowCells keeps the text of each column but not when it was
    // written, so the list of columns records the sequence as well.
    RowCells written;
    QList<int> order;
    // The number is the largest a qint32 holds, so the ticket number cell is tested at its full
    // ten digits.
    for (const auto &[column, text] :
         tickets::ticketCells(entry, 2147483647, QStringLiteral("05.03.2009"))) {
        order << column;
        written[column] = text;
    }
    // Comparing the whole list also catches a column that is written twice or left out, which the
    // row comparison below could miss when the text happens to be the same or empty.
    QCOMPARE(
        order,
        (QList<int> {colTicketNo, colClientName, colClientPhone, colPhoneModel, colImei,
                     colBatteryNo, colFault, colIntakeDate, colEstimatedPrice, colStatus, colKit}));
    // Columns not named here stay as RowCells creates them, so a text written to some other column
    // makes the comparison fail.
    RowCells expected;
    expected[colTicketNo] = QStringLiteral("2147483647");
    expected[colClientName] = entry.clientName;
    expected[colClientPhone] = entry.clientPhone;
    expected[colPhoneModel] = model;
    expected[colImei] = entry.imei;
    expected[colBatteryNo] = entry.batteryNo;
    expected[colFault] = fault;
    expected[colIntakeDate] = QStringLiteral("05.03.2009");
    expected[colEstimatedPrice] = entry.estimatedPrice;
    expected[colStatus] = QStringLiteral("-");
    expected[colKit] = kit;
    QCOMPARE(written, expected);
}

void NewTicketEntryTest::counter_data()
{
    QTest::addColumn<qint32>("number");
    QTest::addColumn<qint32>("after");
    QTest::addColumn<QString>("shown");
    constexpr qint32 largest = std::numeric_limits<qint32>::max();
    QTest::newRow("first") << 1 << 2 << "1";
    QTest::newRow("before the largest") << largest - 1 << largest << "2147483646";
    // The largest number can still be given to a ticket; the counter then moves to kNumbersRunOut
    // instead of to a further number.
    QTest::newRow("the largest") << largest << tickets::kNumbersRunOut << "2147483647";
    // The text shown is one more than a qint32 can hold, so nextNumberText cannot simply print the
    // counter as a signed number here. The middle value only fills its column, since counter()
    // does not compare it for this row.
    QTest::newRow("run out") << tickets::kNumbersRunOut << tickets::kNumbersRunOut + 1
                             << "2147483648";
}

void NewTicketEntryTest::counter()
{
    QFETCH(qint32, number);
    QFETCH(qint32, after);
    QFETCH(QString, shown);
    QCOMPARE(tickets::nextNumberText(number), shown);
    // Nothing follows the run-out mark, so counterAfter is called only for numbers that a ticket
    // can receive.
    if (number != tickets::kNumbersRunOut)
        QCOMPARE(tickets::counterAfter(number), after);
}

void NewTicketEntryTest::refusals_data()
{
    QTest::addColumn<qint32>("recordCount");
    QTest::addColumn<qint32>("nextTicketNo");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<std::optional<NoRoom>>("noRoom");
    QTest::addColumn<QString>("message");

    // Both limits at their last good value: one place left in the table and the largest number
    // still unused. Neither may cause a refusal.
    QTest::newRow("room") << kMaxTickets - 1 << std::numeric_limits<qint32>::max() << true
                          << std::optional<NoRoom>() << QString();
    // The entry is empty as well, yet the refusal names the full table: room is checked before the
    // fields, so nobody is asked to fill in a ticket that cannot be stored.
    QTest::newRow("table full, before any field")
        << kMaxTickets << 7 << false << std::optional(NoRoom::TableFull)
        << "Нет места для новой квитанции: в базе уже 65534 квитанции";
    QTest::newRow("numbers run out")
        << 0 << tickets::kNumbersRunOut << true << std::optional(NoRoom::NumbersRunOut)
        << "Нет свободного номера для новой квитанции";
    // The empty optional means only that room is not the reason. The message is not empty, so a
    // refusal is still expected, and it asks for the name, the first field in the order.
    QTest::newRow("room, a field missing")
        << 0 << 1 << false << std::optional<NoRoom>() << "Введите Ф.И.О.";
}

void NewTicketEntryTest::refusals()
{
    QFETCH(qint32, recordCount);
    QFETCH(qint32, nextTicketNo);
    QFETCH(bool, filled);
    QFETCH(std::optional<NoRoom>, noRoom);
    QFETCH(QString, message);

    ProgramVariables vars;
    vars.RecordCount = recordCount;
    vars.NextTicketNo = nextTicketNo;
    const std::optional<tickets::IntakeRefusal> refusal
        = tickets::intakeRefusal(vars, filled ? filledEntry() : Entry {});
    // An empty message in the data stands for no refusal, which saves a separate column.
    QCOMPARE(refusal.has_value(), !message.isEmpty());
    // There is no refusal to look into, and reading through an empty optional would be undefined.
    if (!refusal)
        return;
    QCOMPARE(refusal->noRoom, noRoom);
    // A refusal carries exactly one reason, either lack of room or a missing field.
    QCOMPARE(refusal->missingField.has_value(), !noRoom.has_value());
    QCOMPARE(refusal->message(), message);
}

// Rows count from 1, so with two tickets present the new one goes to row 3, the old RecordCount
// plus one. It takes number 41, the value NextTicketNo held before the call, and both counters
// move up by one afterwards.
void NewTicketEntryTest::appendedTicketAdvancesTheCounters()
{
    TicketTable table;
    ProgramVariables vars;
    vars.RecordCount = 2;
    vars.NextTicketNo = 41;
    vars.TodayText = QStringLiteral("31.12.2026");
    // Marks the last occupied row, so that a ticket written one row too early would overwrite "40"
    // and be noticed below.
    table.setCell(colTicketNo, 2, QStringLiteral("40"));

    tickets::appendTicket(table, vars, filledEntry());

    QCOMPARE(vars.RecordCount, 3);
    QCOMPARE(vars.NextTicketNo, 42);
    QCOMPARE(table.cell(colTicketNo, 3), QStringLiteral("41"));
    QCOMPARE(table.cell(colIntakeDate, 3), QStringLiteral("31.12.2026"));
    QCOMPARE(table.cell(colTicketNo, 2), QStringLiteral("40"));
    // A fresh ticket has no return date and no receipt mark; these cells must stay empty.
    QCOMPARE(table.cell(colReturnDate, 3), QString());
    QCOMPARE(table.cell(colReceiptMark, 3), QString());
}

TOLVIK_TEST_CLASS(NewTicketEntryTest)
#include "test_NewTicketEntry.moc"
