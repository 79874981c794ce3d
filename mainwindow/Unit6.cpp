// The About box: the program's name, picture and version.
#include "mainwindow/Unit6.h"

#include "platform/widgets/Fonts.h"
#include "platform/widgets/WindowPlacement.h"
#include "resources/Pictures.h"
#include "ui_Unit6.h"

namespace mainwindow {

// Builds a fixed-size dialog from its form and closes it with the accepted result when OK is
// clicked.
TAboutBox::TAboutBox(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TAboutBox>())
{
    ui->setupUi(this);
    setFont(platform::windowFont());
    // size() is the form's own size only after setupUi, so this cannot come earlier.
    setFixedSize(size());
    // Installs an event filter owned by the dialog; the centring happens at each showing.
    platform::centreOnScreen(*this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    platform::setPixelFont(ui->ProductName, platform::kTimesNewRoman, 13, platform::Bold);
    ui->ProgramIcon->setPixmap(resources::load(resources::kProgram));
    ui->Version->adjustSize();
    connect(ui->OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

TAboutBox::~TAboutBox() = default;

} // namespace mainwindow
