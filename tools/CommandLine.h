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
    // could not write; the register and the files named are as they were.
    kExitFailed = 2,
};

// Where the commands write: the data and the report lines to standard output, what went
// wrong to standard error. Returns false when the output cannot be written.
struct Console
{
    std::function<bool(QByteArrayView)> out;
    std::function<void(QByteArrayView)> err;

    // Writes to the process's standard output and standard error.
    static Console standard();
    void say(const QString &line) const;
    void complain(const QString &line) const;
};

QString helpText();

// Runs the command of arguments (without the program name); now names the backup copies.
int runCommand(const QStringList &arguments, const Console &console,
               const QDateTime &now = QDateTime::currentDateTime());

} // namespace tools
