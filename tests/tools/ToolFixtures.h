// Small registers for the tests of tolvik-register, and a way to run the program itself.
#pragma once

#include "../register/RecordBytes.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace toolfixtures {

// A ticket's 18 fields: 15 cells, then firm, master, contacts.
QStringList ticket(const QString &number, const QString &client = QStringLiteral("Иванов И.И."));

// A register of the given tickets, each record with counter.
QByteArray registerOf(const QList<QStringList> &tickets, qint32 counter);

struct ToolRun
{
    int exitCode = -1;
    bool crashed = false;
    QByteArray out;
    QByteArray err;
    QString errText() const { return QString::fromUtf8(err); }
};

// Runs tolvik-register with arguments in folder (the working folder when empty), its
// standard output into outputFile when one is named.
ToolRun runTool(const QStringList &arguments, const QString &folder = QString(),
                const QString &outputFile = QString());
// Waits for a started process (killed after two minutes) and takes what it said.
ToolRun finishRun(QProcess &process);

// The names in a folder, hidden ones included, sorted.
QStringList namesIn(const QString &folder);

} // namespace toolfixtures
