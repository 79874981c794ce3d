// The commands of tolvik-register and their arguments: export, check, backup, restore.
#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace tools {

// The exit statuses the commands end with.
enum ExitStatus : int {
    kExitDone = 0, // done; for check: nothing found
    kExitFound = 1, // check found something to report
    // A file named cannot be read, the command line is wrong, or the command was refused or
    // could not write (the register and the files named are as they were), or its output
    // was lost.
    kExitFailed = 2,
};

// Where the commands write: the data and the report lines to standard output, what went
// wrong to standard error. It remembers a write that failed, so that a command whose output
// was lost never ends as if it had been read.
class Console
{
public:
    // Writes all of bytes; answers 0, or the error number of the write that failed.
    using Writer = std::function<int(QByteArrayView)>;
    // Answers 0 once everything written has reached the stream, or the error number.
    using Closer = std::function<int()>;

    Console(Writer out, Writer err, Closer closeOut = {});

    // Writes to the process's standard output and standard error.
    static Console standard();

    // Bytes as they stand (the table, the help) to standard output; false when they were not
    // all written.
    bool out(QByteArrayView bytes) const;
    void err(QByteArrayView bytes) const;
    // One report line, its control characters made visible.
    void say(const QString &line) const;
    void complain(const QString &line) const;

    // Ends the output: the error number of the first write to standard output that failed,
    // or of its closing, 0 when all of it was written.
    int finishOutput() const;
    bool errorsLost() const { return m_errLost; }

private:
    Writer m_out;
    Writer m_err;
    Closer m_closeOut;
    mutable int m_outError = 0;
    mutable bool m_errLost = false;
};

QString helpText();

// Runs the command of arguments (without the program name); now names the backup copies.
int runCommand(const QStringList &arguments, const Console &console,
               const QDateTime &now = QDateTime::currentDateTime());

} // namespace tools
