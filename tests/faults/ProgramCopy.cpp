// A copy of the real program under the answerer plugin, and the lines it prints.
#include "ProgramCopy.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>

#include <algorithm>

namespace faults {

// Returns without waiting for the start; if the program cannot be started, the state falls back to
// NotRunning and linesUntil gives up early.
ProgramCopy::ProgramCopy(const QString &folder, const CopySettings &settings)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_PLUGIN_PATH"), settings.plugins);
    environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("tolvikanswerer"));
    environment.insert(QStringLiteral("TOLVIK_ANSWERER_COMMANDS"), settings.commands);
    // At 0 the variable stays as inherited; where it is unset the plugin reads 0 and presses the
    // button without a delay.
    if (settings.holdMs > 0)
        environment.insert(QStringLiteral("TOLVIK_ANSWERER_HOLD_MS"),
                           QString::number(settings.holdMs));
    if (settings.activation)
        environment.insert(QStringLiteral("TOLVIK_ANSWERER_ACTIVATION"), QStringLiteral("1"));
    if (!settings.runtime.isEmpty())
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), settings.runtime);
    environment.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
    m_process.setProcessEnvironment(environment);
    m_process.setWorkingDirectory(folder);
    // setpriv replaces itself with the program, so a kill through m_process reaches the program
    // and not a wrapper.
    if (!settings.asUser.isEmpty())
        m_process.start(QStringLiteral("setpriv"),
                        settings.asUser + QStringList {settings.program});
    else
        m_process.start(settings.program, {});
}

ProgramCopy::~ProgramCopy()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

QStringList ProgramCopy::linesUntil(const QString &last, Match match, qsizetype from)
{
    const auto came = [&] {
        // qMin keeps the start inside the list: with 3 lines and from = 5 the range is empty, so
        // nothing has come yet.
        return std::any_of(m_lines.cbegin() + qMin(from, m_lines.size()), m_lines.cend(),
                           [&](const QString &line) {
                               return match == Match::Whole ? line == last : line.startsWith(last);
                           });
    };
    QElapsedTimer timer;
    timer.start();
    while (!came() && timer.elapsed() < 20000) {
        if (m_process.state() == QProcess::NotRunning)
            break;
        // Short waits let the loop look again at the lines, the state and the time limit.
        m_process.waitForReadyRead(50);
        readLines();
    }
    // Picks up what was printed by a copy that had already ended, when the loop stops before
    // reading.
    readLines();
    // All lines since the start, not just those after `from`, so the size of this list can serve
    // as the next `from`.
    return m_lines;
}

bool ProgramCopy::endsWithin(int milliseconds)
{
    // waitForFinished returns false for a process that has already ended, so the state is checked
    // first.
    return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(milliseconds);
}

void ProgramCopy::readLines()
{
    // A line still without its newline stays in the buffer for a later call, so chopped(1) removes
    // just the newline.
    while (m_process.canReadLine())
        m_lines.append(QString::fromUtf8(m_process.readLine()).chopped(1));
}

} // namespace faults
