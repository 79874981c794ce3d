// Runs test functions of this test program once more as nobody: root passes every
// permission check, a shop's user does not.
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <optional>

#include <unistd.h>

namespace asordinaryuser {

struct Run
{
    bool passed = false;
    QByteArray output;
};

// Nothing when this cannot be done here (not root, no setpriv); the reason in *why.
inline std::optional<Run> rerunAsNobody(const QStringList &functions, QString *why)
{
    if (::geteuid() != 0) {
        *why = QStringLiteral("run by an ordinary user already");
        return std::nullopt;
    }
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
        *why = QStringLiteral("setpriv is not installed");
        return std::nullopt;
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
    // The tests' screen is described by a file in the checkout, which nobody may be unable to
    // read (a checkout in a private folder); the functions run here show no window.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(QStringLiteral("/tmp"));
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(setpriv,
                QStringList {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                             QStringLiteral("--clear-groups"),
                             QCoreApplication::applicationFilePath()}
                    + functions);
    Run run;
    run.passed = child.waitForFinished(30000) && child.exitStatus() == QProcess::NormalExit
        && child.exitCode() == 0;
    run.output = child.readAll();
    return run;
}

} // namespace asordinaryuser

// Reruns the functions as nobody and fails the calling test when they fail there.
#define VERIFY_AS_NOBODY(...)                                                                      \
    do {                                                                                           \
        QString why;                                                                               \
        const auto run = asordinaryuser::rerunAsNobody(QStringList {__VA_ARGS__}, &why);           \
        if (!run)                                                                                  \
            QSKIP(qPrintable(why));                                                                \
        QVERIFY2(run->passed, run->output.constData());                                            \
    } while (false)
