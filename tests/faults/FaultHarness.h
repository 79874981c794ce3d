// What the fault tests share: running the driver in a folder of its own, under a tool when
// asked, and telling what it left there.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

namespace faults {

// The texts the user must see, as the program's windows show them.
inline const QString kSaveFailed = QStringLiteral("Ошибка при сохраниении базы");
inline const QString kOpenFailed = QStringLiteral("Ошибка при открытии базы.");

QString driverPath();

struct DriverRun
{
    bool finished = false; // exited on its own, not killed
    int exitCode = -1;
    QStringList messages; // what the user would have seen, in order
    QString diagnostics;
};

// A folder holding base.dat, where the driver runs.
class Scene
{
public:
    Scene();
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString registerPath() const { return m_dir.filePath(QStringLiteral("base.dat")); }

    bool writeRegister(const QByteArray &bytes) const;
    QByteArray registerBytes() const;
    // Names in the folder other than base.dat: what a save left behind.
    QStringList leftovers() const;

    // Runs `wrapper... fault_driver args...` in the folder; setup runs in the child just
    // before the program starts.
    DriverRun run(const QStringList &args, const QStringList &wrapper = {},
                  const std::function<void()> &setup = {},
                  const QString &driver = driverPath()) const;

private:
    QTemporaryDir m_dir;
};

bool haveTool(const QString &name);
bool isRoot();
// CI runs as root with every tool: there a case that cannot run fails instead of skipping.
bool inContinuousIntegration();

// Runs a command to the end and tells whether it exited with 0.
bool runCommand(const QString &program, const QStringList &args, QString *output = nullptr);

// Runs its action when it goes out of scope: undoes a flag or mount when a test fails too.
class Undo
{
public:
    explicit Undo(std::function<void()> action)
        : m_action(std::move(action))
    {
    }
    ~Undo()
    {
        if (m_action)
            m_action();
    }
    Undo(const Undo &) = delete;
    Undo &operator=(const Undo &) = delete;

private:
    std::function<void()> m_action;
};

} // namespace faults

// Skips a case that cannot run here, saying why; in CI such a case fails.
#define FAULTS_REQUIRE(condition, reason)                                                          \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            if (faults::inContinuousIntegration())                                                 \
                QFAIL(reason);                                                                     \
            QSKIP(reason);                                                                         \
        }                                                                                          \
    } while (false)

#define FAULTS_REQUIRE_TOOL(tool)                                                                  \
    FAULTS_REQUIRE(faults::haveTool(QStringLiteral(tool)), tool " is not installed")
#define FAULTS_REQUIRE_ROOT() FAULTS_REQUIRE(faults::isRoot(), "needs root")
