// The receipt settings dialog.
#include "dialogs/Unit7.h"

#include "platform/widgets/DialogLook.h"
#include "resources/PictureButtons.h"
#include "ui_Unit7.h"

namespace dialogs {

namespace {

constexpr QRect kDesignedFrame(192, 113, 454, 238);
constexpr int kButtonPixels = 21;

} // namespace

TForm7::TForm7(tickets::TicketBook &book, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TForm7>())
    , m_book(book)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Form7"));
    // No button answers Esc or Enter: both leave the dialog open.
    platform::setUpDialog(*this, kDesignedFrame);
    resources::setUpOkCancel(*ui->BitBtn1, *ui->BitBtn2, kButtonPixels);
    // Label4 keeps its size and wraps inside it; the others fit their text.
    for (QLabel *label : {ui->Label1, ui->Label2, ui->Label3})
        label->adjustSize();
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm7::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TForm7::BitBtn2Click);
}

TForm7::~TForm7() = default;

void TForm7::editReceiptLines()
{
    const tickets::ProgramVariables &vars = m_book.vars();
    platform::fillField(*ui->Edit1, vars.ReceiptFirm);
    platform::fillField(*ui->Edit2, vars.ReceiptMaster);
    platform::fillField(*ui->Edit3, vars.ReceiptContacts);
    exec();
}

void TForm7::BitBtn1Click()
{
    m_book.setReceiptLines(ui->Edit1->text(), ui->Edit2->text(), ui->Edit3->text());
    accept();
}

void TForm7::BitBtn2Click()
{
    reject();
}

} // namespace dialogs
