// Made-up tickets: the lists the texts are drawn from and the shape of a shop's years.
#include "RegisterGenerator.h"

#include "platform/TextFormats.h"
#include "register/RegisterFile.h"
#include "register/TicketCellValues.h"
#include "register/TicketRecord.h"

#include <QDate>

namespace benchdata {
namespace {

using tickets::kMaxFieldText;

// Day 0 of the register. The other dates in fill() are day offsets from this one, so moving it
// shifts the whole history without changing its shape.
const QDate kFirstDay(2009, 1, 12);
// Six years with one leap day, 2191 days, both ends counted. From 12 January 2009 the last day is
// therefore 2190 days on, 11 January 2015.
constexpr int kDaysKept = 6 * 365 + 1;
// A ticket taken in this many days before the register's last day may still be in work.
constexpr int kRecentDays = 21;
// The longest time between intake and hand-back. A ticket taken in nearer the end gets a lower
// limit in fill(), so that no phone is handed back after the last day.
constexpr int kLongestRepairDays = 30;

// Masculine forms only; clientName() passes them through feminine() for a woman. A surname added
// here needs an ending that feminine() handles, or one that is right unchanged for both.
const QStringList kSurnames = {
    QStringLiteral("Иванов"),
    QStringLiteral("Смирнов"),
    QStringLiteral("Кузнецов"),
    QStringLiteral("Попов"),
    QStringLiteral("Васильев"),
    QStringLiteral("Петров"),
    QStringLiteral("Соколов"),
    QStringLiteral("Михайлов"),
    QStringLiteral("Новиков"),
    QStringLiteral("Фёдоров"),
    QStringLiteral("Морозов"),
    QStringLiteral("Волков"),
    QStringLiteral("Алексеев"),
    QStringLiteral("Лебедев"),
    QStringLiteral("Семёнов"),
    QStringLiteral("Егоров"),
    QStringLiteral("Павлов"),
    QStringLiteral("Козлов"),
    QStringLiteral("Степанов"),
    QStringLiteral("Николаев"),
    QStringLiteral("Орлов"),
    QStringLiteral("Андреев"),
    QStringLiteral("Макаров"),
    QStringLiteral("Никитин"),
    QStringLiteral("Захаров"),
    QStringLiteral("Зайцев"),
    QStringLiteral("Соловьёв"),
    QStringLiteral("Борисов"),
    QStringLiteral("Яковлев"),
    QStringLiteral("Григорьев"),
    QStringLiteral("Романов"),
    QStringLiteral("Воробьёв"),
    QStringLiteral("Сергеев"),
    QStringLiteral("Кузьмин"),
    QStringLiteral("Фролов"),
    QStringLiteral("Александров"),
    QStringLiteral("Дмитриев"),
    QStringLiteral("Королёв"),
    QStringLiteral("Гусев"),
    QStringLiteral("Киселёв"),
    QStringLiteral("Ильин"),
    QStringLiteral("Максимов"),
    QStringLiteral("Поляков"),
    QStringLiteral("Сорокин"),
    QStringLiteral("Виноградов"),
    QStringLiteral("Ковалёв"),
    QStringLiteral("Белов"),
    QStringLiteral("Медведев"),
    QStringLiteral("Антонов"),
    QStringLiteral("Тарасов"),
    QStringLiteral("Жуков"),
    QStringLiteral("Баранов"),
    QStringLiteral("Филиппов"),
    QStringLiteral("Комаров"),
    QStringLiteral("Давыдов"),
    QStringLiteral("Беляев"),
    QStringLiteral("Герасимов"),
    QStringLiteral("Богданов"),
    QStringLiteral("Осипов"),
    QStringLiteral("Сидоров"),
    QStringLiteral("Матвеев"),
    QStringLiteral("Титов"),
    QStringLiteral("Марков"),
    QStringLiteral("Миронов"),
    QStringLiteral("Крылов"),
    QStringLiteral("Куликов"),
    QStringLiteral("Карпов"),
    QStringLiteral("Власов"),
    QStringLiteral("Мельников"),
    QStringLiteral("Денисов"),
    QStringLiteral("Гаврилов"),
    QStringLiteral("Тихонов"),
    QStringLiteral("Казаков"),
    QStringLiteral("Афанасьев"),
    QStringLiteral("Шевчук"),
    QStringLiteral("Ткаченко"),
    QStringLiteral("Бондаренко"),
    QStringLiteral("Коваленко"),
    QStringLiteral("Литвиненко"),
    QStringLiteral("Ким"),
    QStringLiteral("Цой"),
    QStringLiteral("Абрамян"),
    QStringLiteral("Гасанов"),
    QStringLiteral("Алиев"),
    QStringLiteral("Хабибуллин"),
    QStringLiteral("Галиев"),
    QStringLiteral("Ахмедов"),
    QStringLiteral("Вишневский"),
    QStringLiteral("Покровский"),
    QStringLiteral("Белецкий"),
    QStringLiteral("Долгорукий"),
    QStringLiteral("Преображенский"),
    QStringLiteral("Константинопольский"),
};

// clientName() takes the first letter of an entry for initials, so no entry here or in the women's
// list may be empty.
const QStringList kMaleNames = {
    QStringLiteral("Александр"), QStringLiteral("Сергей"),     QStringLiteral("Андрей"),
    QStringLiteral("Алексей"),   QStringLiteral("Дмитрий"),    QStringLiteral("Владимир"),
    QStringLiteral("Михаил"),    QStringLiteral("Николай"),    QStringLiteral("Евгений"),
    QStringLiteral("Игорь"),     QStringLiteral("Юрий"),       QStringLiteral("Олег"),
    QStringLiteral("Виктор"),    QStringLiteral("Павел"),      QStringLiteral("Роман"),
    QStringLiteral("Иван"),      QStringLiteral("Артём"),      QStringLiteral("Максим"),
    QStringLiteral("Денис"),     QStringLiteral("Константин"), QStringLiteral("Вячеслав"),
    QStringLiteral("Анатолий"),  QStringLiteral("Геннадий"),   QStringLiteral("Руслан"),
    QStringLiteral("Тимур"),     QStringLiteral("Святослав"),
};

// Paired with feminine surnames and with patronymics in "на"; a man's name put here would get
// both.
const QStringList kFemaleNames = {
    QStringLiteral("Елена"),     QStringLiteral("Ольга"),   QStringLiteral("Наталья"),
    QStringLiteral("Татьяна"),   QStringLiteral("Ирина"),   QStringLiteral("Светлана"),
    QStringLiteral("Анна"),      QStringLiteral("Мария"),   QStringLiteral("Юлия"),
    QStringLiteral("Екатерина"), QStringLiteral("Людмила"), QStringLiteral("Галина"),
    QStringLiteral("Марина"),    QStringLiteral("Надежда"), QStringLiteral("Оксана"),
    QStringLiteral("Валентина"), QStringLiteral("Ксения"),  QStringLiteral("Дарья"),
    QStringLiteral("Анастасия"), QStringLiteral("Алёна"),   QStringLiteral("Лилия"),
};

// Patronymics are made from the fathers' names with the endings below.
const QStringList kFathersNames = {
    QStringLiteral("Александров"), QStringLiteral("Сергеев"),      QStringLiteral("Андреев"),
    QStringLiteral("Алексеев"),    QStringLiteral("Дмитриев"),     QStringLiteral("Владимиров"),
    QStringLiteral("Михайлов"),    QStringLiteral("Николаев"),     QStringLiteral("Евгеньев"),
    QStringLiteral("Игорев"),      QStringLiteral("Юрьев"),        QStringLiteral("Олегов"),
    QStringLiteral("Викторов"),    QStringLiteral("Павлов"),       QStringLiteral("Иванов"),
    QStringLiteral("Петров"),      QStringLiteral("Борисов"),      QStringLiteral("Геннадьев"),
    QStringLiteral("Анатольев"),   QStringLiteral("Константинов"), QStringLiteral("Вячеславов"),
};

// Added after a full name in about 5 of 100 client names. With a long name the result can pass the
// field's limit, and the end of the note is then cut off.
const QStringList kNameNotes = {
    QStringLiteral("(жена)"),
    QStringLiteral("(для сына)"),
    QStringLiteral("постоянный клиент"),
    QStringLiteral("от Сергея с рынка"),
    QStringLiteral("ООО «Вектор», через бухгалтерию"),
    QStringLiteral("звонить после 18:00"),
    QStringLiteral("скидка 10%"),
};

// Makers that were typed in beside those of the list.
const QStringList kTypedMakers = {
    QStringLiteral("LG"),      QStringLiteral("HTC"),     QStringLiteral("Alcatel"),
    QStringLiteral("Самсунг"), QStringLiteral("Нокиа"),   QStringLiteral("Китай"),
    QStringLiteral("Леново"),  QStringLiteral("Explay"),  QStringLiteral("Highscreen"),
    QStringLiteral("Apple"),   QStringLiteral("Huawei"),  QStringLiteral("МТС"),
    QStringLiteral("Билайн"),  QStringLiteral("Мегафон"), QStringLiteral("неизвестный"),
};
// Drawn independently of the maker, so a maker may stand beside a model it never made. The
// benchmarks get varied text from this, not a true catalogue.
const QStringList kModels = {
    QStringLiteral("3310"),
    QStringLiteral("6300"),
    QStringLiteral("5800 XpressMusic"),
    QStringLiteral("N73"),
    QStringLiteral("6233"),
    QStringLiteral("1100"),
    QStringLiteral("E71"),
    QStringLiteral("N95 8Gb"),
    QStringLiteral("C65"),
    QStringLiteral("A52"),
    QStringLiteral("CX75"),
    QStringLiteral("K750i"),
    QStringLiteral("W810i"),
    QStringLiteral("K800i"),
    QStringLiteral("T610"),
    QStringLiteral("SGH-E250"),
    QStringLiteral("SGH-D900"),
    QStringLiteral("GT-S5230"),
    QStringLiteral("GT-C3010"),
    QStringLiteral("RAZR V3"),
    QStringLiteral("C115"),
    QStringLiteral("E398"),
    QStringLiteral("T28"),
    QStringLiteral("MC160"),
    QStringLiteral("DS120"),
    QStringLiteral("myX-2"),
    QStringLiteral("GD55"),
    QStringLiteral("EF81"),
    QStringLiteral("M580"),
    QStringLiteral("Xenium 9@9"),
    QStringLiteral("KP500"),
    QStringLiteral("Touch HD"),
    QStringLiteral("OT-708"),
    QStringLiteral("iPhone 3G"),
    QStringLiteral("без названия"),
    QStringLiteral("двухсимочный"),
    QStringLiteral("Е250 слайдер"),
    QStringLiteral("раскладушка"),
};
// Each entry begins with its own space, because phoneModel() appends it directly to the model.
const QStringList kModelNotes = {
    QStringLiteral(" черный"),
    QStringLiteral(" белый"),
    QStringLiteral(" серебристый"),
    QStringLiteral(" красный"),
    QStringLiteral(" розовый"),
    QStringLiteral(" (слайдер)"),
    QStringLiteral(" без крышки"),
    QStringLiteral(" с царапинами"),
    QStringLiteral(" треснут корпус, не хватает винтов"),
};

// An entry may hold several words, such as "не слышно"; textOfLength() treats it as one piece and
// puts a space only between entries.
const QStringList kFaultWords = {
    QStringLiteral("не"),         QStringLiteral("заряжается"),
    QStringLiteral("после"),      QStringLiteral("падения"),
    QStringLiteral("разбит"),     QStringLiteral("дисплей"),
    QStringLiteral("тачскрин"),   QStringLiteral("нижний"),
    QStringLiteral("шлейф"),      QStringLiteral("залит"),
    QStringLiteral("водой"),      QStringLiteral("чаем"),
    QStringLiteral("видит"),      QStringLiteral("сеть"),
    QStringLiteral("SIM"),        QStringLiteral("флешку"),
    QStringLiteral("треск"),      QStringLiteral("в динамике"),
    QStringLiteral("не слышно"),  QStringLiteral("собеседника"),
    QStringLiteral("прошивка"),   QStringLiteral("разблокировка"),
    QStringLiteral("забыл код"),  QStringLiteral("сломана"),
    QStringLiteral("кнопка"),     QStringLiteral("включения"),
    QStringLiteral("джойстик"),   QStringLiteral("греется"),
    QStringLiteral("быстро"),     QStringLiteral("садится"),
    QStringLiteral("АКБ"),        QStringLiteral("перезагружается"),
    QStringLiteral("нет"),        QStringLiteral("подсветки"),
    QStringLiteral("камера"),     QStringLiteral("разъём"),
    QStringLiteral("зарядки"),    QStringLiteral("расшатан"),
    QStringLiteral("вибро"),      QStringLiteral("полосы"),
    QStringLiteral("на экране"),  QStringLiteral("срочно!"),
    QStringLiteral("гарантия"),   QStringLiteral("№2"),
    QStringLiteral("(повторно)"),
};

// Used whole, one entry to a ticket, unlike the words below, which are strung together to a drawn
// length.
const QStringList kBatteryCodes = {
    QStringLiteral("BL-5C"),      QStringLiteral("BL-4C"),      QStringLiteral("BL-6C"),
    QStringLiteral("BL-5B"),      QStringLiteral("BST-33"),     QStringLiteral("BST-37"),
    QStringLiteral("BST-40"),     QStringLiteral("BP-6M"),      QStringLiteral("BL-4U"),
    QStringLiteral("BA700"),      QStringLiteral("AB463446BU"), QStringLiteral("AB553446BU"),
    QStringLiteral("EB504465VU"), QStringLiteral("BR50"),       QStringLiteral("BC50"),
    QStringLiteral("EBA-510"),    QStringLiteral("V30145"),     QStringLiteral("родная"),
    QStringLiteral("неродная"),   QStringLiteral("нет"),        QStringLiteral("вздута"),
};
// Pieces for the typed battery texts of batteryNo(), which reach any length up to the field's
// limit.
const QStringList kBatteryWords = {
    QStringLiteral("BL-5C"),     QStringLiteral("860mAh"), QStringLiteral("1020мАч"),
    QStringLiteral("китай"),     QStringLiteral("родная"), QStringLiteral("вздута"),
    QStringLiteral("не держит"), QStringLiteral("заряд"),  QStringLiteral("№"),
    QStringLiteral("0457"),      QStringLiteral("б/у"),    QStringLiteral("новая"),
};

// The first three are the same constants that kit() joins with the separator; here they are mixed
// with typed words and joined by plain spaces.
const QStringList kKitWords = {
    tickets::kKitPhone,          tickets::kKitBattery,        tickets::kKitCharger,
    QStringLiteral("чехол"),     QStringLiteral("коробка"),   QStringLiteral("флешка 2Gb"),
    QStringLiteral("гарнитура"), QStringLiteral("крышка"),    QStringLiteral("без крышки"),
    QStringLiteral("SIM"),       QStringLiteral("документы"), QStringLiteral("шнур USB"),
    QStringLiteral("ремешок"),
};
// Numbers and words fall in random order, so a text made of them need not read as a price.
const QStringList kPriceWords = {
    QStringLiteral("от"),          QStringLiteral("500"),         QStringLiteral("до"),
    QStringLiteral("1500"),        QStringLiteral("руб."),        QStringLiteral("в зависимости"),
    QStringLiteral("от запчасти"), QStringLiteral("согласовать"), QStringLiteral("с клиентом"),
    QStringLiteral("бесплатно"),   QStringLiteral("гарантия"),
};

// This and the next two lines are the same in every register made, whatever the seed or the count.
const QString kFirm = QStringLiteral("ООО «Мобил-Сервис», г. Тольятти, ул. Мира, 12");
const QString kMaster = QStringLiteral("Мастер: Кузнецов Андрей Викторович");
const QString kContacts = QStringLiteral("тел. 8-927-555-12-34, ежедневно с 9 до 19");

// Gives the feminine form by the ending: "Вишневский" loses two letters and becomes "Вишневская",
// "Иванов" becomes "Иванова". Surnames such as "Ткаченко", "Ким" or "Шевчук" match no ending and
// come back unchanged.
QString feminine(const QString &surname)
{
    // An adjective's ending is replaced, while the endings tested below stay and only gain a
    // letter.
    if (surname.endsWith(QStringLiteral("ий")))
        return surname.chopped(2) + QStringLiteral("ая");
    for (const char16_t *ending : {u"ов", u"ев", u"ёв", u"ин", u"ын"}) {
        if (surname.endsWith(QStringView(ending)))
            return surname + QStringLiteral("а");
    }
    return surname;
}

// Takes the amount in steps of 50, so that all drawn sums are round: 2 gives 100 and 100 gives
// 5000. The factor is widened to 64 bits before it is multiplied.
QString money(int fifties)
{
    return platform::NumberText(qint64(fifties) * 50);
}

} // namespace

// All draws come from this one random sequence. A draw added, removed or moved in any method
// shifts those after it, so the same seed would then make a different register.
RegisterGenerator::RegisterGenerator(quint32 seed)
    : m_random(seed)
{
}

// bounded() leaves out its upper end, hence the 1 added. lowest must not be above highest, and
// callers whose upper end can fall to 0 have to check that first.
int RegisterGenerator::between(int lowest, int highest)
{
    return m_random.bounded(lowest, highest + 1);
}

// The draw is one of 0 to 99, so chance(3) holds for 0, 1 and 2. With 0 it never holds and with
// 100 it always does; both still use up a draw.
bool RegisterGenerator::chance(int percent)
{
    return m_random.bounded(100) < percent;
}

// The list must not be empty. The reference returned points into the list itself, so it is good
// only as long as the list stays alive and unchanged.
const QString &RegisterGenerator::pick(const QStringList &list)
{
    return list.at(m_random.bounded(int(list.size())));
}

// Draws an index below kCustomEntry, which keeps the custom entry out. An entry placed after it in
// the list would not be drawn either.
const QString &RegisterGenerator::listedMaker()
{
    return tickets::manufacturerEntries().at(m_random.bounded(tickets::kCustomEntry));
}

// Uses the same bound as listedMaker(), so both lists need at least kCustomEntry entries. The text
// taken is the stored one of the entry, as it belongs in the register's cell.
const QString &RegisterGenerator::listedFault()
{
    return tickets::faultEntries().at(m_random.bounded(tickets::kCustomEntry)).stored;
}

// A text and not a number, so leading zeros stay and the length is exactly count.
QString RegisterGenerator::digits(int count)
{
    // The characters hold no defined value until the loop below has written every one of them.
    QString text(count, Qt::Uninitialized);
    for (QChar &ch : text)
        ch = QChar(u'0' + m_random.bounded(10));
    return text;
}

// Strings random entries together until the text is long enough, then cuts it to exactly length
// characters. For length 3, "не" and "заряжается" give "не заряжается", cut to "не " and ended as
// "не.". Length 0 gives an empty text. The list needs entries that are not empty, or the loop
// would not end.
QString RegisterGenerator::textOfLength(const QStringList &words, int length)
{
    QString text;
    while (text.size() < length) {
        if (!text.isEmpty())
            text += u' ';
        text += pick(words);
    }
    text.truncate(length);
    // A cut just after a word leaves a space at the end. It is replaced and not removed, since
    // removing it would make the text one character short.
    if (text.endsWith(u' '))
        text.back() = u'.';
    return text;
}

// Draws the sex first, since surname, name and patronymic must agree with it, then how fully the
// clerk wrote the name: 70 of 100 in full, 12 with initials, 8 without the patronymic, 5 as the
// surname alone and 5 in full with a note.
QString RegisterGenerator::clientName()
{
    const bool woman = chance(45);
    const QString surname = woman ? feminine(pick(kSurnames)) : pick(kSurnames);
    const QString name = pick(woman ? kFemaleNames : kMaleNames);
    // The lists hold the stem that both forms share: "Сергеев" gives "Сергеевна" or "Сергеевич".
    const QString patronymic
        = pick(kFathersNames) + (woman ? QStringLiteral("на") : QStringLiteral("ич"));
    const QString full = surname + u' ' + name + u' ' + patronymic;
    const int form = between(1, 100);
    QString text;
    if (form <= 70)
        text = full;
    else if (form <= 82)
        text = surname + u' ' + name.front() + u'.' + patronymic.front() + u'.';
    else if (form <= 90)
        text = surname + u' ' + name;
    else if (form <= 95)
        text = surname;
    else
        text = full + u' ' + pick(kNameNotes);
    // The cut comes before the trimming, because it may fall just after a space and leave that at
    // the end.
    return text.left(kMaxFieldText).trimmed();
}

// The limits are running totals: 6 of 100 are a dash, 50 a mobile number of 11 digits in a row, 20
// and 15 the two spaced forms, 6 a six-digit town number and the last 3 a mobile number with a
// home number. The longest has 25 characters, so nothing is cut.
QString RegisterGenerator::clientPhone()
{
    const int form = between(1, 100);
    if (form <= 6)
        return QStringLiteral("-");
    if (form <= 56)
        return QStringLiteral("89") + digits(9);
    if (form <= 76)
        return QStringLiteral("+7 9") + digits(2) + u' ' + digits(3) + u'-' + digits(2) + u'-'
            + digits(2);
    if (form <= 91)
        return QStringLiteral("8-9") + digits(2) + u'-' + digits(3) + u'-' + digits(2) + u'-'
            + digits(2);
    if (form <= 97)
        return digits(2) + u'-' + digits(2) + u'-' + digits(2);
    return QStringLiteral("89") + digits(9) + QStringLiteral(", дом ") + digits(2) + u'-'
        + digits(2) + u'-' + digits(2);
}

// About 8 makers in 100 come from the typed ones. A quarter of the texts gain a note, and the
// whole is cut to the field's limit.
QString RegisterGenerator::phoneModel()
{
    // Both branches give a reference to an entry of a lasting list, so no text is copied here.
    const QString &maker = chance(92) ? listedMaker() : pick(kTypedMakers);
    QString text = maker + u' ' + pick(kModels);
    if (chance(25))
        text += pick(kModelNotes);
    return text.left(kMaxFieldText);
}

// Mostly 15 random digits, with no check digit worked out. The rest are what a clerk might leave:
// 4 of 100 one digit short, 2 "нет", 2 "не читается" and 2 with two more digits after a slash.
QString RegisterGenerator::imei()
{
    const int form = between(1, 100);
    if (form <= 90)
        return digits(15);
    if (form <= 94)
        return digits(14);
    if (form <= 96)
        return QStringLiteral("нет");
    if (form <= 98)
        return QStringLiteral("не читается");
    return digits(15) + u'/' + digits(2);
}

// 35 of 100 are empty, 55 a single code and 10 typed. The typed length may be 0 as well, so
// slightly more than 35 end up empty.
QString RegisterGenerator::batteryNo()
{
    const int form = between(1, 100);
    if (form <= 35)
        return {};
    if (form <= 90)
        return pick(kBatteryCodes);
    return textOfLength(kBatteryWords, between(0, kMaxFieldText));
}

// A typed fault has at least one character, unlike the typed battery and kit texts, whose length
// may be 0.
QString RegisterGenerator::fault()
{
    if (chance(85))
        return listedFault();
    return textOfLength(kFaultWords, between(1, kMaxFieldText));
}

// 25 of 100 are empty, 65 a sum from 100 to 5000, 7 a lower limit from 100 to 2000 after "от ",
// and 3 free words. A reader of this column can't count on a number.
QString RegisterGenerator::estimatedPrice()
{
    const int form = between(1, 100);
    if (form <= 25)
        return {};
    if (form <= 90)
        return money(between(2, 100));
    if (form <= 97)
        return QStringLiteral("от ") + money(between(2, 40));
    return textOfLength(kPriceWords, between(1, kMaxFieldText));
}

// The three parts are drawn independently. The separator goes before the battery and the charger
// even when no phone was drawn, so such a text begins with it. When none is drawn, about 2 in 100,
// the text is empty.
QString RegisterGenerator::kit()
{
    // Mostly what the new-ticket dialog's three boxes make; sometimes replaced when edited.
    if (chance(6))
        return textOfLength(kKitWords, between(0, kMaxFieldText));
    QString text;
    if (chance(90))
        text += tickets::kKitPhone;
    if (chance(75))
        text += tickets::kKitSeparator + tickets::kKitBattery;
    if (chance(15))
        text += tickets::kKitSeparator + tickets::kKitCharger;
    return text;
}

// 80 of 100 are marked printed and 12 not printed; the remaining 8 have no mark at all.
QString RegisterGenerator::receiptMark()
{
    const int form = between(1, 100);
    if (form <= 80)
        return tickets::kReceiptMarkPrinted;
    if (form <= 92)
        return tickets::kReceiptMarkNotPrinted;
    return {};
}

// Makes the tickets in order of intake, one row each, drawing the cells in a fixed order. The rows
// are written without clearing others, so reg must start empty, and count must fit the table. With
// count 0 the loop is skipped, RecordCount becomes 0 and NextTicketNo 1.
void RegisterGenerator::fill(tickets::TicketContents &reg, int count)
{
    using namespace tickets;
    // One less than the days kept, as the first day is counted too.
    const QDate lastDay = kFirstDay.addDays(kDaysKept - 1);
    qint64 ticketNo = 0;
    for (int i = 0; i < count; ++i) {
        // Now and then a ticket was deleted, and its number is not given again.
        ticketNo += chance(3) ? 2 : 1;
        // Spreads the tickets evenly, so dates never go back as numbers rise. Of 10000 tickets, i
        // = 5000 gives 5000 * 2191 / 10000 = 1095 days, 12 January 2012, and the last, i = 9999,
        // gives 2190, the last day. The product is 64-bit because it can outgrow an int in a large
        // register.
        const QDate intake = kFirstDay.addDays(qint64(i) * kDaysKept / count);
        // Not negative, since i stays below count and the offset thus below kDaysKept.
        const qint64 daysSinceIntake = intake.daysTo(lastDay);

        RowCells cells;
        cells[colTicketNo] = platform::NumberText(ticketNo);
        cells[colClientName] = clientName();
        cells[colClientPhone] = clientPhone();
        cells[colPhoneModel] = phoneModel();
        cells[colImei] = imei();
        cells[colBatteryNo] = batteryNo();
        cells[colFault] = fault();
        cells[colIntakeDate] = platform::DateText(intake);
        cells[colEstimatedPrice] = estimatedPrice();
        // The status for a phone still in work; the outcomes below replace it except in the last
        // one, which relies on it being set here.
        cells[colStatus] = kStatusNotReady;
        cells[colKit] = kit();
        cells[colReceiptMark] = receiptMark();

        // Old tickets never reach the draw. A small register may have none in work: with 100
        // tickets the last is taken in on day 2169, 21 days before the end, which is just outside
        // the limit.
        const bool inWork = daysSinceIntake < kRecentDays && chance(60);
        if (!inWork) {
            // Of the tickets no longer in work, 88 of 100 are repaired, 9 given back unrepaired
            // and 3 left with their first status. Tickets in work get neither cost, charge nor
            // return date.
            const int outcome = between(1, 100);
            if (outcome <= 88) {
                cells[colStatus] = kStatusReady;
                // The cost is 0 to 3000 and the charge 100 to 2000 more, so a repaired phone
                // always brings in more than it cost.
                const int cost = between(0, 60);
                cells[colCost] = money(cost);
                cells[colCharged] = money(cost + between(2, 40));
            } else if (outcome <= 97) {
                cells[colStatus] = kStatusUnrepaired;
                cells[colCost] = QStringLiteral("0");
                // From nothing to 200, charged although the phone was not repaired.
                cells[colCharged] = money(between(0, 4));
            } else {
                // Handed back with the status never changed.
                cells[colCost] = QStringLiteral("0");
                cells[colCharged] = QStringLiteral("0");
            }
            // A few ready phones were never collected.
            if (chance(97)) {
                // A phone taken in 5 days before the last day can be back after 5 days at most,
                // one taken in a year before after 30.
                const int longest = int(qMin<qint64>(daysSinceIntake, kLongestRepairDays));
                // With longest at 0 there is no range from 1 to draw from, so the phone goes back
                // on the day it came. That also happens to 30 of 100 of the others.
                const int repairDays = longest == 0 || chance(30) ? 0 : between(1, longest);
                cells[colReturnDate] = platform::DateText(intake.addDays(repairDays));
            }
        }
        reg.table.setRowCells(i + 1, cells);
    }
    reg.vars.RecordCount = count;
    // Follows the last number given, not the count: each skipped number puts it one further ahead
    // of RecordCount + 1.
    reg.vars.NextTicketNo = qint32(ticketNo + 1);
    reg.vars.ReceiptFirm = kFirm;
    reg.vars.ReceiptMaster = kMaster;
    reg.vars.ReceiptContacts = kContacts;
}

// Builds the register in memory and then saves it. The generator is made anew on each call, so the
// draws begin at the seed and do not depend on registers written before.
bool writeRegister(int count, const QString &fileName, quint32 seed)
{
    tickets::TicketContents reg;
    RegisterGenerator(seed).fill(reg, count);
    return tickets::RegisterFile(fileName).save(reg.table, reg.vars);
}

} // namespace benchdata
