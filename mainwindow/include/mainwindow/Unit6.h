// The About box.
#pragma once

#include <QDialog>

#include <memory>

namespace mainwindow {

namespace Ui {
class TAboutBox;
}

class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);
    // Defaulted in Unit6.cpp, where Ui::TAboutBox is complete: the unique_ptr cannot delete a type
    // only declared here.
    ~TAboutBox() override;

private:
    std::unique_ptr<Ui::TAboutBox> ui;
};

} // namespace mainwindow
