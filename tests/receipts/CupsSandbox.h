// A CUPS scheduler of the tests' own, on a socket in a temporary folder, with printer queues
// whose device is the capture backend: every job's PDF lands in a folder the test can read.
// Everything it writes stays in that folder, its backend and its list of queues included, so
// that sandboxes of tests running at once never meet.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

class CupsSandbox
{
public:
    CupsSandbox();
    ~CupsSandbox();

    // Why the sandbox cannot run here, or an empty text when it can.
    static QString unavailableReason();

    // Installs the capture backend, starts cupsd and points this process's printing at it.
    bool start(QString &error);
    // A queue with the Generic PDF driver of cups-filters, printing into outputFolder().
    bool addQueue(const QString &name, QString &error);
    bool makeDefault(const QString &name, QString &error);
    void removeAllQueues();

    QString outputFolder() const { return m_dir.filePath(QStringLiteral("out")); }
    // The list of queues that cupsd keeps for old clients: in the sandbox's folder, never the
    // system's.
    QString printcapFile() const { return m_dir.filePath(QStringLiteral("printcap")); }
    // Runs a CUPS command-line tool against this scheduler; its standard output.
    QString run(const QString &program, const QStringList &arguments, bool *ok = nullptr) const;

private:
    bool writeConfiguration(QString &error);
    bool installBackend(QString &error);
    bool waitUntilRunning();
    void stop();

    QTemporaryDir m_dir;
    QProcess m_cupsd;
    QStringList m_queues;
};

} // namespace testsupport
