// The receipt fonts on printers of different resolutions.
#include "TestMain.h"
#include "receipts/PrinterPages.h"
#include "receipts/ReceiptFonts.h"

#include <QTest>

// Checks that receipts::deviceFont turns a point size into device pixels as points * dotsPerInch /
// 72, rounded to the nearest pixel, and carries family, bold and italic over. Each data row pairs
// a standard receipt font with a resolution and the expected height.
class PrinterPagesTest : public QObject
{
    Q_OBJECT

private slots:
    void fontsKeepTheirPointSize_data();
    void fontsKeepTheirPointSize();
};

void PrinterPagesTest::fontsKeepTheirPointSize_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<int>("dotsPerInch");
    QTest::addColumn<int>("pixels");

    const receipts::ReceiptFonts fonts = receipts::standardReceiptFonts();
    // At 96 dots per inch the heights the receipt was designed with.
    QTest::newRow("title at 96") << fonts.title << 96 << 27;
    // 16 points * 96 / 72 = 21.33, so 21; the header's 14 points give 18.67, so 19.
    QTest::newRow("date at 96") << fonts.date << 96 << 21;
    QTest::newRow("header at 96") << fonts.header << 96 << 19;
    QTest::newRow("caption at 96") << fonts.caption << 96 << 16;
    QTest::newRow("value at 600") << fonts.value << 600 << 100;
    QTest::newRow("title at 300, rounded down") << fonts.title << 300 << 83;
    // 16 * 1200 / 72 = 266.67: cutting off the fraction would give 266.
    QTest::newRow("date at 1200, rounded up") << fonts.date << 1200 << 267;
}

void PrinterPagesTest::fontsKeepTheirPointSize()
{
    QFETCH(QFont, font);
    QFETCH(int, dotsPerInch);
    QFETCH(int, pixels);

    const QFont onDevice = receipts::deviceFont(font, dotsPerInch);
    QCOMPARE(onDevice.pixelSize(), pixels);
    QCOMPARE(onDevice.family(), font.family());
    QCOMPARE(onDevice.bold(), font.bold());
    QCOMPARE(onDevice.italic(), font.italic());
}

TOLVIK_TEST_CLASS(PrinterPagesTest)
#include "test_PrinterPages.moc"
