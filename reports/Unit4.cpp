// The period report dialog.
#include "reports/Unit4.h"

#include "platform/IntegerText.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/DialogLook.h"
#include "platform/widgets/Fonts.h"
#include "reports/PeriodReport.h"
#include "ui_Unit4.h"

namespace reports {

namespace {

// Turns a chosen day, month and year into the five figures of the period report. The constructor
// builds the widgets and fills the lists through FormCreate; the caller then runs presetPeriod
// before each showing. Button1Click passes the three field texts to ReportPeriod, sums the
// register's tickets and writes the texts into the labels. The register is held by reference and
// read again at each click, so a report includes changes made since the last one. Closing runs
// through done, which hides the results.
constexpr QRect kDesignedFrame(252, 117, 672, 266);
constexpr int kTitlePixels = 13;
constexpr int kTotalPixels = 32;
constexpr int kDays = 31;
constexpr int kMonths = 12;
constexpr int kFirstYear = 2008;
constexpr int kLastYear = 2020;
// Items 0 to 11 are the months, so the entry appended after them has index 12.
constexpr int kNoMonthItem = kMonths; // "--" follows "01" to "12"

QString twoDigits(int number)
{
    // Pads to two places with a zero: 7 gives "07", 12 stays "12". The list texts go to
    // ReportPeriod as they stand, so the zero is part of the value.
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

} // namespace

TForm4::TForm4(const tickets::TicketContents &reg, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TForm4>())
    , m_register(reg)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Form4"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // No button answers Esc: the report closes by "Отмена" and its title bar only.
    platform::setUpDialog(*this, kDesignedFrame);
    platform::setPixelFont(ui->Label14, platform::kWindowFontFamily, kTitlePixels, platform::Bold);
    platform::setPixelFont(ui->Label7, platform::kTimesNewRoman, kTotalPixels, platform::Bold);
    platform::setPixelFont(ui->Label13, platform::kWindowFontFamily, kTotalPixels, platform::Bold);
    QPalette red = ui->Label13->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    ui->Label13->setPalette(red);

    // Kept in label order, because the hiding below skips the first three by position.
    m_resultLabels
        = {ui->Label1, ui->Label2, ui->Label3,  ui->Label4,  ui->Label5,  ui->Label6, ui->Label7,
           ui->Label8, ui->Label9, ui->Label10, ui->Label11, ui->Label12, ui->Label13};
    // Sizes are taken from text and font, so this has to follow the font settings above.
    for (QLabel *label : m_resultLabels)
        label->adjustSize();
    ui->Label14->adjustSize();
    // The captions and values of the results wait for the first "Показать".
    for (QLabel *label : m_resultLabels.mid(3))
        label->hide();

    // The fields hold exactly what is picked or typed: no completion, nothing added to a list.
    for (QComboBox *field : {ui->ComboBox1, ui->ComboBox2, ui->ComboBox3})
        field->setCompleter(nullptr);

    connect(ui->Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TForm4::Button2Click);
    FormCreate();
}

// Defined here, where ui_Unit4.h is included: the header only declares Ui::TForm4, and unique_ptr
// needs the complete type to delete it.
TForm4::~TForm4() = default;

void TForm4::FormCreate()
{
    // Here "--" comes first, so a day's index equals its number, while in the month list it comes
    // last.
    QStringList days {QString::fromUtf16(tickets::kNoChoice)};
    for (int day = 1; day <= kDays; ++day)
        days << twoDigits(day);
    QStringList months;
    for (int month = 1; month <= kMonths; ++month)
        months << twoDigits(month);
    months << QString::fromUtf16(tickets::kNoChoice);
    QStringList years;
    for (int year = kFirstYear; year <= kLastYear; ++year)
        years << QString::number(year);

    // addItems appends, so a second call of FormCreate would list every entry twice.
    ui->ComboBox1->addItems(days);
    ui->ComboBox1->setCurrentIndex(0);
    ui->ComboBox2->addItems(months);
    ui->ComboBox3->addItems(years);
}

void TForm4::presetPeriod(qint32 currentMonth, qint32 currentYear)
{
    const bool monthListed = currentMonth >= 1 && currentMonth <= kMonths;
    // Month 3 selects item 2, "03"; 0 or 13 selects "--".
    ui->ComboBox2->setCurrentIndex(monthListed ? currentMonth - 1 : kNoMonthItem);
    // 2015 selects item 7. A year outside the list, such as 2021, leaves the field without a
    // choice and without text.
    if (currentYear >= kFirstYear && currentYear <= kLastYear) {
        ui->ComboBox3->setCurrentIndex(currentYear - kFirstYear);
    } else {
        ui->ComboBox3->setCurrentIndex(-1);
        ui->ComboBox3->clearEditText();
    }
}

void TForm4::Button1Click()
{
    setResultLabelsVisible(true);
    try {
        const auto period = tickets::ReportPeriod::fromFields(ui->ComboBox1->currentText(),
                                                              ui->ComboBox2->currentText(),
                                                              ui->ComboBox3->currentText());
        // All figures are computed before the first label is set, so a conversion error cannot
        // leave new and old values mixed.
        const PeriodReportTexts texts = reportTexts(
            tickets::periodFigures(m_register.table, m_register.vars.RecordCount, period));
        const std::pair<QLabel *, const QString *> values[] = {
            {ui->Label9, &texts.count},       {ui->Label10, &texts.costSum},
            {ui->Label11, &texts.chargedSum}, {ui->Label12, &texts.average},
            {ui->Label13, &texts.total},
        };
        for (const auto &[label, text] : values) {
            label->setText(*text);
            label->adjustSize();
        }
    } catch (const platform::ConversionError &error) {
        // The report stops at the bad cell; the labels keep what they showed.
        platform::Application::reportUnhandledError(error.message());
    }
}

void TForm4::Button2Click()
{
    setResultLabelsVisible(false);
    // For a visible dialog, close() leads through reject() to done(), which hides the results once
    // more without further effect.
    close();
}

void TForm4::FormClose()
{
    setResultLabelsVisible(false);
}

void TForm4::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TForm4::setResultLabelsVisible(bool visible)
{
    for (QLabel *label : m_resultLabels)
        label->setVisible(visible);
}

} // namespace reports
