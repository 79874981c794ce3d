// The kit text: written from what was handed over, read back for the receipt.
#include "TestMain.h"
#include "register/KitText.h"

#include <QTest>

using namespace tickets;

// Checks kitText and scanKit against each other and scanKit alone on free text. The first table
// writes flags to text, compares the text and scans it back to the same flags; the second scans
// texts that kitText would not produce. The flags are given in the order phone, battery, charger,
// which is also the order of their words in the text.
Q_DECLARE_METATYPE(tickets::KitFlags)

class KitTextTest : public QObject
{
    Q_OBJECT
private slots:
    void writtenAndReadBack_data();
    void writtenAndReadBack();
    void scan_data();
    void scan();
};

void KitTextTest::writtenAndReadBack_data()
{
    QTest::addColumn<KitFlags>("kit");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << KitFlags {} << "";
    QTest::newRow("phone") << KitFlags {true, false, false} << "ТА";
    // The separator belongs to the word after it, not to a join between words, so it stays even
    // when the phone is absent.
    QTest::newRow("battery alone starts with the separator")
        << KitFlags {false, true, false} << ";АКБ";
    QTest::newRow("charger alone") << KitFlags {false, false, true} << ";Зар";
    QTest::newRow("phone and charger") << KitFlags {true, false, true} << "ТА;Зар";
    QTest::newRow("all three in order") << KitFlags {true, true, true} << "ТА;АКБ;Зар";
}

void KitTextTest::writtenAndReadBack()
{
    QFETCH(KitFlags, kit);
    QFETCH(QString, text);
    QCOMPARE(kitText(kit), text);
    QCOMPARE(scanKit(kitText(kit)), kit);
}

void KitTextTest::scan_data()
{
    // Kit texts as the user may have rewritten them in the edit dialog.
    QTest::addColumn<QString>("text");
    QTest::addColumn<KitFlags>("kit");
    // No "А" or "Б" occurs here, yet all three flags are set: the capitals Т, К and З are enough,
    // in whatever order and number.
    QTest::newRow("capitals anywhere, repeated") << "ЗЗ к Т ККТ" << KitFlags {true, true, true};
    QTest::newRow("lower-case letters") << "т к з" << KitFlags {};
    QTest::newRow("Latin look-alikes") << "TK3" << KitFlags {};
    // The word contains "А", which "ТА" has too, and the phone flag must still stay off.
    QTest::newRow("battery word alone") << "АКБ" << KitFlags {false, true, false};
    QTest::newRow("charger word alone") << "Зар" << KitFlags {false, false, true};
}

void KitTextTest::scan()
{
    QFETCH(QString, text);
    QFETCH(KitFlags, kit);
    QCOMPARE(scanKit(text), kit);
}

TOLVIK_TEST_CLASS(KitTextTest)
#include "test_KitText.moc"
