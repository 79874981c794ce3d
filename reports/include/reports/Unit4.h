// The period report dialog: the tickets handed back on a day, in a month or in a year.
#pragma once

#include "register/TicketContents.h"

#include <QDialog>

#include <memory>

class QLabel;

namespace reports {

namespace Ui {
class TForm4;
}

class TForm4 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm4(const tickets::TicketContents &reg, QWidget *parent = nullptr);
    ~TForm4() override;

    // Before every showing: the month and year fields follow the clock's month and year
    // (no month, no year when they are out of the lists); the day field keeps its choice.
    void presetPeriod(qint32 currentMonth, qint32 currentYear);

    // Every way of closing ends here, so the results are hidden whichever way was taken.
    void done(int result) override;

public slots:
    void FormCreate(); // fills the day, month and year lists once
    void Button1Click(); // "Показать": computes the report of the chosen period and shows it
    void Button2Click(); // "Отмена": hides the results and closes the dialog
    void FormClose(); // every closing: hides the results

private:
    void setResultLabelsVisible(bool visible);

    std::unique_ptr<Ui::TForm4> ui;
    const tickets::TicketContents &m_register;
    QList<QLabel *> m_resultLabels; // Label1 to Label13
};

} // namespace reports
