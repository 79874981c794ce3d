// The About box: the program's name, picture and version.
#include "mainwindow/Unit6.h"

#include "platform/widgets/Fonts.h"
#include "platform/widgets/WindowPlacement.h"
#include "resources/Pictures.h"
#include "ui_Unit6.h"

namespace mainwindow {

TAboutBox::TAboutBox(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TAboutBox>())
{
    ui->setupUi(this);
    setFont(platform::windowFont());
    setFixedSize(size());
    platform::centreOnScreen(*this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    platform::setPixelFont(ui->ProductName, platform::kTimesNewRoman, 13, platform::Bold);
    // Stretched to its place, as the box shows it.
    ui->ProgramIcon->setPixmap(
        resources::picture(resources::kProgram, ui->ProgramIcon->size(), Qt::IgnoreAspectRatio));
    ui->Version->adjustSize();
    connect(ui->OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

TAboutBox::~TAboutBox() = default;

} // namespace mainwindow
