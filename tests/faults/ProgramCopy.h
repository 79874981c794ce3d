// A copy of the real program in a process of its own, on the offscreen platform, with the
// answerer plugin: it prints a line for each window the program shows (and, asked to, each
// window that becomes active), answers message boxes and triggers the menu commands named
// once the main window is shown. The tests read its lines as they come.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace faults {

struct CopySettings
{
    QString program = QStringLiteral(TOLVIK_PROGRAM);
    QString plugins = QStringLiteral(ANSWERER_PLUGINS);
    QString commands; // the menu commands, once the main window is shown
    QStringList asUser; // setpriv's arguments for another user; empty: this one
    QString runtime; // the user's runtime folder, where copies meet; empty: as inherited
    int holdMs = 0; // how long each message box stays open before it is answered
    bool activation = false; // also a line for each window that becomes active
};

class ProgramCopy
{
public:
    ProgramCopy(const QString &folder, const CopySettings &settings);
    ~ProgramCopy();
    ProgramCopy(const ProgramCopy &) = delete;
    ProgramCopy &operator=(const ProgramCopy &) = delete;

    enum class Match { Whole, Beginning };
    // The lines printed until `last` came (the whole line, or a line beginning with it), at
    // or after line `from`, or the copy ended, or twenty seconds passed.
    QStringList linesUntil(const QString &last, Match match = Match::Whole, qsizetype from = 0);
    bool endsWithin(int milliseconds);
    QProcess &process() { return m_process; }

private:
    void readLines();

    QProcess m_process;
    QStringList m_lines;
};

} // namespace faults
