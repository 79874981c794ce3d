// The search bar on the full register: a keystroke whose text matches nothing, which scans the
// whole table, and a "Далее->" step to the next match, each as the search function alone and
// through the main window, beside the same scan over a plain array of the column's texts.
#include "BenchRegisters.h"
#include "Comparisons.h"
#include "MainWindowShown.h"
#include "mainwindow/Unit1.h"
#include "platform/Clock.h"
#include "register/TicketContents.h"
#include "register/TicketSearch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace {

using bench::BenchRegisters;
using namespace tickets;
using SteadyClock = std::chrono::steady_clock;

// Searched by client name, the field the counter staff search most.
constexpr int kNameItem = 1;
constexpr int kSearchedColumn = colClientName;

// No Russian surname begins with either letter. Typed in turn, each replaces the other, since
// a search that finds nothing selects the whole text.
const std::array<QString, 2> kNoMatchTexts = {QStringLiteral("Ы"), QStringLiteral("Ь")};

// The client of every 1000th ticket (of every tenth of a small register) is made this one, so
// that a step from the middle of the table walks 1000 rows to the next match.
const QString kSteppedName = QStringLiteral("Щукина Э.Ю.");
const QString kSteppedText = QStringLiteral("Щукина");
constexpr int kFullStepInterval = 1000;

const QString kNotFound = QStringLiteral("Не найдено!");

int stepInterval(int ticketCount)
{
    return qBound(1, ticketCount / 10, kFullStepInterval);
}

void markSteppedTickets(TicketTable &table, int ticketCount)
{
    const int interval = stepInterval(ticketCount);
    for (int row = interval; row <= ticketCount; row += interval)
        table.setCell(kSearchedColumn, row, kSteppedName);
}

// The row of the first stepped ticket at or after row; 0 when there is none.
int steppedRowFrom(int row, int ticketCount)
{
    const int interval = stepInterval(ticketCount);
    const int next = (qMax(row, 1) + interval - 1) / interval * interval;
    return next <= ticketCount ? next : 0;
}

int middleRow(int ticketCount)
{
    return qMax(1, ticketCount / 2);
}

// The table is what the searches assume it is: the no-match texts match nothing and the
// stepped text matches exactly the stepped tickets.
bool searchTextsAsIntended(const TicketTable &table, int ticketCount)
{
    for (const QString &text : kNoMatchTexts) {
        if (tickets::findFirst(table, ticketCount, kSearchedColumn, text))
            return false;
    }
    for (int row = 1; row <= ticketCount + 2; ++row) {
        const bool stepped = row <= ticketCount && row % stepInterval(ticketCount) == 0;
        if (tickets::beginsWith(table.cellView(kSearchedColumn, row), kSteppedText) != stepped)
            return false;
    }
    return ticketCount > 0;
}

struct SearchedRegister
{
    TicketContents reg;
    bool ready = false;
};

// The full register as read from the file, with the stepped tickets marked.
const SearchedRegister &searchedRegister()
{
    static const std::unique_ptr<SearchedRegister> searched = [] {
        auto made = std::make_unique<SearchedRegister>();
        const BenchRegisters &registers = BenchRegisters::get();
        if (registers.openFull(made->reg)) {
            markSteppedTickets(made->reg.table, registers.ticketCount());
            made->ready = searchTextsAsIntended(made->reg.table, registers.ticketCount());
        }
        return made;
    }();
    return *searched;
}

// The floor: the searched column's texts in one plain array, the rows the search examines.
std::vector<QString> plainColumn(const TicketTable &table, int ticketCount)
{
    std::vector<QString> texts;
    for (int row = 1; row <= ticketCount + 2; ++row)
        texts.push_back(table.cell(kSearchedColumn, row));
    return texts;
}

// The first index from first on whose text begins with text.
std::optional<std::size_t> plainScan(const std::vector<QString> &texts, QStringView text,
                                     std::size_t first)
{
    for (std::size_t i = first; i < texts.size(); ++i) {
        const QString &cell = texts[i];
        if (cell.size() >= text.size() && QStringView(cell).first(text.size()) == text)
            return i;
    }
    return std::nullopt;
}

void KeystrokeScan(benchmark::State &state)
{
    const SearchedRegister &searched = searchedRegister();
    if (!searched.ready) {
        state.SkipWithError("the register is not as the search benchmarks need it");
        return;
    }
    std::size_t typed = 0;
    for (auto _ : state) {
        const auto found
            = tickets::findFirst(searched.reg.table, searched.reg.vars.RecordCount, kSearchedColumn,
                                 kNoMatchTexts[typed++ % kNoMatchTexts.size()]);
        benchmark::DoNotOptimize(found);
    }
}

void KeystrokeFloor(benchmark::State &state)
{
    const SearchedRegister &searched = searchedRegister();
    if (!searched.ready) {
        state.SkipWithError("the register is not as the search benchmarks need it");
        return;
    }
    const std::vector<QString> texts
        = plainColumn(searched.reg.table, searched.reg.vars.RecordCount);
    std::size_t typed = 0;
    for (auto _ : state) {
        const auto found = plainScan(texts, kNoMatchTexts[typed++ % kNoMatchTexts.size()], 0);
        benchmark::DoNotOptimize(found);
    }
}

// The next row a step starts from: after the row found last, or the middle of the table again
// once the steps have passed the last stepped ticket.
int nextStepStart(int previousFound, int ticketCount)
{
    const int start = previousFound + 1;
    return steppedRowFrom(start, ticketCount) ? start : middleRow(ticketCount);
}

void StepScan(benchmark::State &state)
{
    const SearchedRegister &searched = searchedRegister();
    if (!searched.ready) {
        state.SkipWithError("the register is not as the search benchmarks need it");
        return;
    }
    const int ticketCount = searched.reg.vars.RecordCount;
    int start = middleRow(ticketCount);
    for (auto _ : state) {
        const auto found = tickets::findNext(searched.reg.table, ticketCount, kSearchedColumn,
                                             kSteppedText, start);
        if (!found || *found != steppedRowFrom(start, ticketCount)) {
            state.SkipWithError("the step did not find the next stepped ticket");
            break;
        }
        start = nextStepStart(*found, ticketCount);
    }
}

void StepFloor(benchmark::State &state)
{
    const SearchedRegister &searched = searchedRegister();
    if (!searched.ready) {
        state.SkipWithError("the register is not as the search benchmarks need it");
        return;
    }
    const int ticketCount = searched.reg.vars.RecordCount;
    const std::vector<QString> texts = plainColumn(searched.reg.table, ticketCount);
    int start = middleRow(ticketCount);
    for (auto _ : state) {
        // Index i holds row i + 1.
        const auto found = plainScan(texts, kSteppedText, std::size_t(start - 1));
        if (!found) {
            state.SkipWithError("the plain scan did not find the next stepped ticket");
            break;
        }
        start = nextStepStart(int(*found) + 1, ticketCount);
    }
}

// Plays the user at the "Не найдено!" box: notes when the box begins to be made, and presses
// its OK button as soon as it is shown.
class NotFoundBoxAnswerer : public QObject
{
public:
    NotFoundBoxAnswerer() { qApp->installEventFilter(this); }
    ~NotFoundBoxAnswerer() override { qApp->removeEventFilter(this); }

    void expectBox()
    {
        m_begun.reset();
        m_firstMade = nullptr;
        m_answered = false;
    }
    // The box was the first widget made since expectBox(), it said "Не найдено!" and it was
    // answered.
    bool answeredNotFound() const { return m_answered && m_begun; }
    SteadyClock::time_point begun() const { return *m_begun; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A widget is sent its Create event first thing in its construction, before the box
        // lays out its texts and buttons: what follows is the box's own display time.
        if (event->type() == QEvent::Create && !m_begun) {
            m_begun = SteadyClock::now();
            m_firstMade = watched;
        }
        if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(watched)) {
                m_answered = box == m_firstMade && box->text() == kNotFound;
                QTimer::singleShot(0, box, [box] {
                    if (QAbstractButton *ok = box->defaultButton())
                        ok->click();
                    else
                        box->reject();
                });
            }
        }
        return false;
    }

private:
    std::optional<SteadyClock::time_point> m_begun;
    QObject *m_firstMade = nullptr;
    bool m_answered = false;
};

double secondsBetween(SteadyClock::time_point from, SteadyClock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// The program's windows on the full register, the main window shown, the stepped tickets
// marked in its table and the client name chosen as the searched field.
class SearchWindow
{
public:
    SearchWindow()
    {
        const BenchRegisters &registers = BenchRegisters::get();
        const QString previous = QDir::currentPath();
        QDir::setCurrent(registers.fullFolder());
        m_form1 = std::make_unique<mainwindow::TForm1>(platform::Clock::system());
        QDir::setCurrent(previous);
        mainwindow::TForm1 &form1 = *m_form1;
        m_edit = form1.findChild<QLineEdit *>(QStringLiteral("Edit1"));
        m_next = form1.findChild<QPushButton *>(QStringLiteral("Button2"));
        auto *fields = form1.findChild<QComboBox *>(QStringLiteral("ComboBox1"));
        if (!m_edit || !m_next || !fields || !bench::showMainWindow(form1))
            return;
        markSteppedTickets(form1.table(), registers.ticketCount());
        fields->setCurrentIndex(kNameItem);
        settle();
        // The first stepped ticket is found by its name: the field chosen is the one measured.
        m_edit->setText(kSteppedText);
        settle();
        m_ready = form1.vars().SelectedRow == steppedRowFrom(1, registers.ticketCount())
            && searchTextsAsIntended(form1.table(), registers.ticketCount());
    }
    ~SearchWindow()
    {
        m_form1.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    bool ready() const { return m_ready; }
    mainwindow::TForm1 &form1() { return *m_form1; }
    QLineEdit &edit() { return *m_edit; }
    QPushButton &nextButton() { return *m_next; }

    // Lets the window finish what the last command left to the event loop: repaints, mostly.
    static void settle() { QCoreApplication::processEvents(); }

private:
    std::unique_ptr<mainwindow::TForm1> m_form1;
    QLineEdit *m_edit = nullptr;
    QPushButton *m_next = nullptr;
    bool m_ready = false;
};

// A key with its character pressed and released on the widget, as the keyboard sends it.
void typeCharacter(QWidget &widget, const QString &character)
{
    const int key = character.toUpper().at(0).unicode();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, character);
    QCoreApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, character);
    QCoreApplication::sendEvent(&widget, &release);
}

// Measured: from the key press sent to Edit1 until the "Не найдено!" box begins to be made, so
// the line edit's own work, the handler and its scan of the whole table. The counter
// with_box_s goes on until the key release is handled: the box made, shown, answered and gone.
void KeystrokeWindow(benchmark::State &state)
{
    SearchWindow window;
    if (!window.ready()) {
        state.SkipWithError("the main window did not come up searching the stepped names");
        return;
    }
    // The text typed first replaces the whole search text, as every one after it does.
    window.edit().selectAll();
    NotFoundBoxAnswerer answerer;
    double withBox = 0;
    std::size_t typed = 0;
    for (auto _ : state) {
        const QString &character = kNoMatchTexts[typed++ % kNoMatchTexts.size()];
        answerer.expectBox();
        const SteadyClock::time_point pressed = SteadyClock::now();
        typeCharacter(window.edit(), character);
        const SteadyClock::time_point released = SteadyClock::now();
        if (!answerer.answeredNotFound() || window.edit().text() != character) {
            state.SkipWithError("the keystroke did not end in the \"Не найдено!\" box");
            break;
        }
        state.SetIterationTime(secondsBetween(pressed, answerer.begun()));
        withBox += secondsBetween(pressed, released);
        SearchWindow::settle();
    }
    state.counters["with_box_s"] = benchmark::Counter(withBox, benchmark::Counter::kAvgIterations);
}

// Measured: the click on "Далее->" until the window is repainted with the grid on the next
// stepped ticket, 1000 rows on: what the user waits for. The counter handler_s is the part
// until the handler has moved the grid; the repaint of the rows now shown follows from the
// event loop.
void StepWindow(benchmark::State &state)
{
    SearchWindow window;
    if (!window.ready()) {
        state.SkipWithError("the main window did not come up searching the stepped names");
        return;
    }
    ProgramVariables &vars = window.form1().vars();
    const int ticketCount = vars.RecordCount;
    vars.SearchNextRow = middleRow(ticketCount);
    double handler = 0;
    for (auto _ : state) {
        const int expected = steppedRowFrom(vars.SearchNextRow, ticketCount);
        const SteadyClock::time_point clicked = SteadyClock::now();
        window.nextButton().click();
        const SteadyClock::time_point handled = SteadyClock::now();
        SearchWindow::settle();
        const SteadyClock::time_point repainted = SteadyClock::now();
        if (vars.SelectedRow != expected) {
            state.SkipWithError("the step did not go to the next stepped ticket");
            break;
        }
        state.SetIterationTime(secondsBetween(clicked, repainted));
        handler += secondsBetween(clicked, handled);
        vars.SearchNextRow = nextStepStart(vars.SelectedRow, ticketCount);
    }
    state.counters["handler_s"] = benchmark::Counter(handler, benchmark::Counter::kAvgIterations);
}

BENCHMARK(KeystrokeFloor)
    ->Name("Search/keystroke/floor:plain_array")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(KeystrokeScan)->Name("Search/keystroke:scan")->Unit(benchmark::kMicrosecond);
BENCHMARK(KeystrokeWindow)
    ->Name("Search/keystroke:window")
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();
BENCHMARK(StepFloor)->Name("Search/step/floor:plain_array")->Unit(benchmark::kMicrosecond);
BENCHMARK(StepScan)->Name("Search/step:scan")->Unit(benchmark::kMicrosecond);
BENCHMARK(StepWindow)->Name("Search/step:window")->Unit(benchmark::kMicrosecond)->UseManualTime();

constexpr double kKeystrokeLimit = 1e-3;
constexpr double kStepLimit = 5e-3;
// What the user waits for after "Далее->": the grid on the next match, repainted.
constexpr double kStepRepaintLimit = 2e-3;

const bench::AddComparisons searchComparisons({
    {"Search keystroke, scan", bench::timeOf("Search/keystroke:scan"),
     bench::timeOf("Search/keystroke/floor:plain_array", "plain array"), bench::Unit::Seconds,
     bench::Target::Absolute, kKeystrokeLimit},
    {"Search keystroke, window", bench::timeOf("Search/keystroke:window"),
     bench::timeOf("Search/keystroke/floor:plain_array", "plain array"), bench::Unit::Seconds,
     bench::Target::Absolute, kKeystrokeLimit},
    {"  with the box shown", bench::counterOf("Search/keystroke:window", "with_box_s"),
     bench::noFloor()},
    {"Next step, scan", bench::timeOf("Search/step:scan"),
     bench::timeOf("Search/step/floor:plain_array", "plain array"), bench::Unit::Seconds,
     bench::Target::Absolute, kStepLimit},
    {"Next step, window handler", bench::counterOf("Search/step:window", "handler_s"),
     bench::timeOf("Search/step/floor:plain_array", "plain array"), bench::Unit::Seconds,
     bench::Target::Absolute, kStepLimit},
    {"  with the repaint", bench::timeOf("Search/step:window"),
     bench::timeOf("Search/step/floor:plain_array", "plain array"), bench::Unit::Seconds,
     bench::Target::Absolute, kStepRepaintLimit},
});

} // namespace
