// The print prompt.
#include "Unit5.h"

#include "Fonts.h"
#include "Pictures.h"
#include "ui_Unit5.h"

#include <QShowEvent>

using namespace tickets;

namespace {

const QString kTimesNewRoman = QStringLiteral("Times New Roman");

QFont pointFont(int points, unsigned style)
{
    QFont font(kTimesNewRoman);
    font.setPointSize(points);
    font.setBold(style & platform::Bold);
    font.setItalic(style & platform::Italic);
    return font;
}

} // namespace

TForm5::TForm5(TicketRegister &reg, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TForm5>())
    , m_register(reg)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Form5"));
    setFont(platform::pixelFont(QStringLiteral("MS Sans Serif"), 11));
    ui->Label1->setFont(pointFont(24, platform::Bold | platform::Italic));
    ui->BitBtn1->setFont(pointFont(16, platform::Bold | platform::Italic));
    ui->BitBtn2->setFont(pointFont(16, platform::Bold | platform::Italic));
    ui->BitBtn1->setIcon(pictures::load(pictures::kOk));
    ui->BitBtn2->setIcon(pictures::load(pictures::kCancel));
    ui->Image1->setPixmap(
        pictures::load(pictures::kPrint)
            .scaled(ui->Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));

    // The receipt fonts, in points, so that they keep their size on any printer.
    ui->Label2->setFont(pointFont(20, platform::Bold));
    ui->Label3->setFont(pointFont(16, platform::Italic));
    ui->Label4->setFont(pointFont(14, platform::Italic));
    ui->Label5->setFont(pointFont(12, platform::Bold));
    ui->Label6->setFont(pointFont(12, platform::Italic));

    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm5::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TForm5::BitBtn2Click);
}

TForm5::~TForm5() = default;

QFont TForm5::receiptFont(int labelNumber) const
{
    switch (labelNumber) {
    case 2:
        return ui->Label2->font();
    case 3:
        return ui->Label3->font();
    case 4:
        return ui->Label4->font();
    case 5:
        return ui->Label5->font();
    default:
        return ui->Label6->font();
    }
}

void TForm5::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TForm5::FormShow()
{
    emit newTicketDialogCloseRequested();
}

void TForm5::BitBtn1Click()
{
    // Prints the receipt of the newest ticket; comes with receipt printing.
}

void TForm5::BitBtn2Click()
{
    m_register.table.setCell(colReceiptMark, m_register.vars.RecordCount, QStringLiteral("-"));
    close();
}
