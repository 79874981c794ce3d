// The print prompt.
#include "receipts/Unit5.h"

#include "platform/widgets/DialogLook.h"
#include "platform/widgets/Fonts.h"
#include "receipts/Receipt.h"
#include "resources/PictureButtons.h"
#include "resources/Pictures.h"
#include "ui_Unit5.h"

#include <QShowEvent>

using namespace tickets;

namespace receipts {

namespace {

constexpr QRect kDesignedFrame(345, 182, 550, 201);
constexpr int kQuestionPixels = 32;
constexpr int kButtonPixels = 21;

} // namespace

TForm5::TForm5(TicketBook &book, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TForm5>())
    , m_book(book)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Form5"));
    // Only "Да" and "Нет" answer the prompt: Esc, answered by no button, would otherwise close
    // it and the new-ticket dialog with it before the question is answered.
    platform::setUpDialog(*this, kDesignedFrame);
    platform::setPixelFont(ui->Label1, platform::kTimesNewRoman, kQuestionPixels,
                           platform::Bold | platform::Italic);
    resources::setUpOkCancel(*ui->BitBtn1, *ui->BitBtn2, kButtonPixels);
    ui->Image1->setPixmap(resources::picture(resources::kPrint, ui->Image1->size()));

    // The receipt fonts, in points, so that they keep their size on any printer.
    const ReceiptFonts fonts = standardReceiptFonts();
    ui->Label2->setFont(fonts.title);
    ui->Label3->setFont(fonts.date);
    ui->Label4->setFont(fonts.header);
    ui->Label5->setFont(fonts.caption);
    ui->Label6->setFont(fonts.value);

    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm5::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TForm5::BitBtn2Click);
}

TForm5::~TForm5() = default;

ReceiptFonts TForm5::receiptFonts() const
{
    return {ui->Label2->font(), ui->Label3->font(), ui->Label4->font(), ui->Label5->font(),
            ui->Label6->font()};
}

void TForm5::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // "Да" is first in the tab order and has the focus every time the prompt opens.
    ui->BitBtn1->setFocus();
    FormShow();
}

void TForm5::FormShow()
{
    emit newTicketDialogCloseRequested();
}

void TForm5::BitBtn1Click()
{
    if (printIntakeReceipt(m_book, m_book.vars().RecordCount, receiptFonts(), m_printDialog, this))
        close();
}

void TForm5::BitBtn2Click()
{
    m_book.markReceipt(m_book.vars().RecordCount, TicketBook::ReceiptMark::Declined);
    close();
}

} // namespace receipts
