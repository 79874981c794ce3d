// The receipt's lines, fonts and indents.
#include "receipts/Receipt.h"

#include "platform/widgets/MessageBoxes.h"
#include "receipts/PrinterTextChannel.h"
#include "receipts/ReceiptPrintDialog.h"
#include "register/KitText.h"

using namespace tickets;

namespace receipts {
namespace {

// The indents are spaces in the font of the line's first run, so they are written out as the
// receipt has always had them.
const QString kTitle = QStringLiteral("                                Квитанция №");
const QString kDateBefore = QStringLiteral(" от ");
const QString kDateAfter = QStringLiteral("г.");
const QString kHeaderIndent
    = QStringLiteral("                                                     ");
const QString kClientCaption = QStringLiteral("                                     Ф.И.О.: ");
const QString kModelCaption = QStringLiteral("                     Модель телефона: ");
const QString kImeiCaption = QStringLiteral("                                            IMEI: ");
const QString kBatteryCaption = QStringLiteral("                                        № АКБ: ");
const QString kKitCaption = QStringLiteral("                         Комплектность: ");
// The three kit words each end in "; ", so any subset can be written one after another without a
// separator step, and the last word printed keeps its semicolon.
const QString kPhoneWord = QStringLiteral("телефон; ");
const QString kBatteryWord = QStringLiteral("аккумулятор; ");
const QString kChargerWord = QStringLiteral("зарядное устройство; ");
const QString kFaultCaption = QStringLiteral("         Заявленая неисправность: ");
const QString kSignatureLine
    = QStringLiteral("                                  Подпись мастера____________");
constexpr int kDashCount = 130;

// Prints one captioned line in two fonts. An empty value still counts towards the line height in
// the value font, and a value too long for the line wraps to the left edge, not under its caption.
void writeField(PrinterTextChannel &channel, const ReceiptFonts &fonts, const QString &caption,
                QStringView value)
{
    channel.setFont(fonts.caption);
    channel.write(caption);
    channel.setFont(fonts.value);
    channel.write(value);
    channel.lineEnd();
}

} // namespace

QString receiptDocumentName(const TicketTable &table, int row)
{
    return QStringLiteral("Квитанция №") + table.cell(colTicketNo, row);
}

// Lays out the whole receipt as one print job, from open to close. PrinterFailure from any channel
// call passes through to the caller, which has to abandon the job.
void writeReceipt(PrinterTextChannel &channel, const TicketContents &reg, int row,
                  const ReceiptFonts &fonts)
{
    const TicketTable &table = reg.table;
    const KitFlags kit = scanKit(table.cell(colKit, row));
    // The channel keeps this font while closed and applies it in open, so the blank line below is
    // measured in the title font.
    channel.setFont(fonts.title);
    channel.open(receiptDocumentName(table, row));
    channel.lineEnd();
    channel.write(kTitle + table.cell(colTicketNo, row));

    // No line end precedes this, so the date continues the title's line. The taller font sets the
    // height: a title cell of 40 gives 42 with the gap, and a date cell of 30 leaves it at 42.
    channel.setFont(fonts.date);
    channel.write(kDateBefore + table.cell(colIntakeDate, row) + kDateAfter);
    channel.lineEnd();

    channel.setFont(fonts.header);
    for (const QString *header :
         {&reg.vars.ReceiptFirm, &reg.vars.ReceiptMaster, &reg.vars.ReceiptContacts}) {
        // An unset header takes no line at all, so the following lines move up.
        if (header->isEmpty())
            continue;
        channel.write(kHeaderIndent + *header);
        channel.lineEnd();
    }

    writeField(channel, fonts, kClientCaption, table.cellView(colClientName, row));
    writeField(channel, fonts, kModelCaption, table.cellView(colPhoneModel, row));
    writeField(channel, fonts, kImeiCaption, table.cellView(colImei, row));
    writeField(channel, fonts, kBatteryCaption, table.cellView(colBatteryNo, row));

    channel.setFont(fonts.caption);
    channel.write(kKitCaption);
    channel.setFont(fonts.value);
    // The order is fixed whatever the order in the kit text: with phone and charger set, the line
    // reads "телефон; зарядное устройство; ". With no flag set, the caption stands alone.
    if (kit.phone)
        channel.write(kPhoneWord);
    if (kit.battery)
        channel.write(kBatteryWord);
    if (kit.charger)
        channel.write(kChargerWord);
    channel.lineEnd();

    writeField(channel, fonts, kFaultCaption, table.cellView(colFault, row));

    channel.setFont(fonts.caption);
    channel.write(kSignatureLine);
    channel.lineEnd();
    // Nothing was written since the previous line end, so this one leaves a blank line as high as
    // the caption font's cell.
    channel.lineEnd();

    channel.setFont(fonts.value);
    channel.write(QString(kDashCount, u'-'));
    channel.lineEnd();
    // The surface ends the job only here, so a refused job still surfaces as PrinterFailure after
    // everything has been drawn.
    channel.close();
}

PrintResult printReceipt(const TicketContents &reg, int row, const ReceiptFonts &fonts,
                         ReceiptPrintDialog &dialog, QWidget *parent)
{
    ReceiptPrintDialog::Choice choice = dialog.run(parent);
    if (choice.outcome == ReceiptPrintDialog::Outcome::Cancelled)
        return PrintResult::Cancelled;
    // Having no printer counts as a failure, unlike a cancelled dialog, so the caller reports it.
    if (choice.outcome != ReceiptPrintDialog::Outcome::Chosen || !choice.surface)
        return PrintResult::Failed;
    // The channel refers to the surface owned by choice; declared later, it is destroyed first,
    // while the surface still exists.
    PrinterTextChannel channel(*choice.surface);
    try {
        writeReceipt(channel, reg, row, fonts);
    } catch (const PrinterFailure &) {
        // Aborts a job that broke off midway; after a failed open or close the channel is already
        // closed and this does nothing.
        channel.abandon();
        return PrintResult::Failed;
    }
    return PrintResult::Printed;
}

// Returns true only when the receipt was printed and the ticket marked. A null dialog is treated
// as a failed print and shows the message, while cancelling returns false silently.
bool printIntakeReceipt(TicketBook &book, int row, const ReceiptFonts &fonts,
                        ReceiptPrintDialog *dialog, QWidget *parent)
{
    const PrintResult result
        = dialog ? printReceipt(book.contents(), row, fonts, *dialog, parent) : PrintResult::Failed;
    if (result == PrintResult::Failed)
        platform::ShowMessage(QString::fromUtf16(kPrintFailureMessage));
    if (result != PrintResult::Printed)
        return false;
    book.markReceipt(row, TicketBook::ReceiptMark::Printed);
    return true;
}

} // namespace receipts
