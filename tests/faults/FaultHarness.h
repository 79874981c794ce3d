// What the fault tests share: running the driver in a folder of its own, under a tool when
// asked, and telling what it left there.
#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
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
    // A file outside the working folder, for logs.
    QString scratchFile(const QString &name) const { return m_scratch.filePath(name); }

    bool writeRegister(const QByteArray &bytes) const;
    // Gives base.dat a second name outside the folder: a save must then write the file in
    // place, because a new file could not be both names.
    bool linkRegisterElsewhere() const;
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
    QTemporaryDir m_scratch;
};

// The lines of an strace log, and the patterns of its write and sync lines (the file in
// capture 1; for a write, its result in capture 2).
QStringList straceLog(const QString &path);
extern const QRegularExpression kTracedWrite;
extern const QRegularExpression kTracedSync;

// Where the writes of the register are among all the write calls of a clean
// load-change-save of `before` in the scene (1 for the first call), for injecting at them.
QList<int> registerWrites(const Scene &scene, const QByteArray &before);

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
