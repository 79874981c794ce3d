// A power cut at every moment of the program's saves and of tolvik-register's backup, restore
// and export: every state the disk may be left in is built from the calls the command made,
// and each must keep what the command promised. A sync left out must be caught.
#include "CrashModel.h"
#include "PosixRecorder.h"

#include "../register/RecordBytes.h"
#include "TestMain.h"
#include "TestSupport.h"

#include "register/TicketBook.h"
#include "tools/CommandLine.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using crash::State;
using crash::StateFile;

namespace {

constexpr qint64 kPiece = recordbytes::kRecord; // one record per write
const QDateTime kNow(QDate(2026, 12, 23), QTime(21, 30, 5));

enum class Command {
    SaveByRename,
    SaveInPlace,
    Backup,
    BackupNewFolder,
    Restore,
    Export,
    ExportNew
};

QByteArray registerOf(int records, int first = 1)
{
    QByteArray bytes;
    for (int i = 0; i < records; ++i)
        bytes += recordbytes::record(recordbytes::ticket(QString::number(first + i),
                                                         QStringLiteral("Петров П.П. %1").arg(i)),
                                     first + records);
    return bytes;
}

void writeFile(const QString &path, const QByteArray &bytes, mode_t mode = 0644)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// The register as a shop keeps it: its own mode and owner, and an extended attribute where
// the file system has them, which a new file must carry over.
void writeRegister(const QString &path, const QByteArray &bytes)
{
    writeFile(path, bytes, 0640);
    const QByteArray name = QFile::encodeName(path);
    // Root's saves give the new file the register's owner, which must reach the disk too.
    if (::geteuid() == 0)
        QCOMPARE(::chown(name.constData(), 1234, 1235), 0);
    ::setxattr(name.constData(), "user.tolvik.shop", "Мира 12", strlen("Мира 12"), 0);
}

// Every regular file below root as it is now on the disk, by its path below root.
QMap<QByteArray, StateFile> filesBelow(const QString &root, const QString &below = QString())
{
    QMap<QByteArray, StateFile> files;
    const QDir folder(QDir(root).filePath(below));
    for (const QFileInfo &info : folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                      | QDir::NoDotAndDotDot)) {
        const QString path = below.isEmpty() ? info.fileName() : below + u'/' + info.fileName();
        if (info.isSymLink())
            continue;
        if (info.isDir()) {
            files.insert(filesBelow(root, path));
            continue;
        }
        const int file = ::open(QFile::encodeName(info.filePath()).constData(), O_RDONLY);
        if (file < 0)
            continue;
        QFile reader;
        reader.open(file, QIODevice::ReadOnly);
        StateFile state;
        state.bytes = reader.readAll();
        state.attributes = crash::attributesOf(file);
        reader.close();
        ::close(file);
        files.insert(QFile::encodeName(path), state);
    }
    return files;
}

bool same(const StateFile *file, const StateFile &wanted)
{
    return file && file->bytes == wanted.bytes && file->attributes == wanted.attributes;
}

QString sizeOf(const StateFile *file)
{
    return file ? QStringLiteral("%1 bytes").arg(file->bytes.size()) : QStringLiteral("none");
}

// What a command did, recorded, with the files before and after it.
struct Recorded
{
    std::unique_ptr<crash::PosixRecorder> recorder;
    QMap<QByteArray, StateFile> before;
    QMap<QByteArray, StateFile> after;
    bool succeeded = false;
    QString said;

    // The names after the command that were not there before.
    QList<QByteArray> added(const QByteArray &prefix) const
    {
        QList<QByteArray> names;
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (it.key().startsWith(prefix) && !before.contains(it.key()))
                names << it.key();
        }
        return names;
    }
};

int runTool(const QStringList &arguments, QString *said)
{
    QByteArray out, err;
    const tools::Console console(
        [&out](QByteArrayView bytes) {
            out += bytes.toByteArray();
            return 0;
        },
        [&err](QByteArrayView bytes) {
            err += bytes.toByteArray();
            return 0;
        });
    const int status = tools::runCommand(arguments, console, kNow);
    *said = QString::fromUtf8(out + err);
    return status;
}

// The program's own save: the register opened, one ticket changed, saved.
bool saveChanged(QString *said)
{
    tickets::TicketBook book;
    if (book.open() != tickets::RegisterFile::OpenResult::Opened) {
        *said = QStringLiteral("the register did not open");
        return false;
    }
    // The first ticket handed back and a new one taken in: the file changes at its start and
    // grows at its end.
    tickets::RowCells cells = book.table().rowCells(1);
    cells[tickets::colStatus] = QStringLiteral("выдан");
    book.table().setRowCells(1, cells);
    const int row = ++book.vars().RecordCount;
    cells[tickets::colTicketNo] = QString::number(book.vars().NextTicketNo++);
    if (row <= tickets::kMaxTickets)
        book.table().setRowCells(row, cells);
    else
        --book.vars().RecordCount; // a full register: the change alone
    const bool saved = book.save();
    *said = saved ? QString() : tickets::saveFailedMessage();
    return saved;
}

void prepare(Command command, const QByteArray &current)
{
    writeRegister(QStringLiteral("base.dat"), current);
    switch (command) {
    case Command::SaveByRename:
        break;
    case Command::SaveInPlace:
        // A second name: a new file would not be the file both names lead to.
        QCOMPARE(::link("base.dat", "base-link.dat"), 0);
        break;
    case Command::Backup: {
        // Two older copies, of other contents, of which --keep 2 leaves one.
        QString said;
        QVERIFY(QDir().mkdir(QStringLiteral("backups")));
        writeRegister(QStringLiteral("older.dat"), registerOf(1));
        for (int day = 2; day >= 1; --day) {
            writeRegister(QStringLiteral("base.dat"), registerOf(day));
            QCOMPARE(tools::runCommand({QStringLiteral("backup"), QStringLiteral("base.dat"),
                                        QStringLiteral("--to"), QStringLiteral("backups")},
                                       tools::Console([](QByteArrayView) { return 0; },
                                                      [](QByteArrayView) { return 0; }),
                                       kNow.addDays(-day)),
                     0);
        }
        QFile::remove(QStringLiteral("older.dat"));
        writeRegister(QStringLiteral("base.dat"), current);
        break;
    }
    case Command::BackupNewFolder:
        break;
    case Command::Restore:
        QVERIFY(QDir().mkdir(QStringLiteral("backups")));
        writeFile(QStringLiteral("copy.dat"), registerOf(2, 40), 0600);
        break;
    case Command::Export:
        writeFile(QStringLiteral("tickets.csv"), "an older table\n", 0640);
        break;
    case Command::ExportNew:
        break;
    }
}

bool run(Command command, QString *said)
{
    const QString base = QStringLiteral("base.dat");
    switch (command) {
    case Command::SaveByRename:
    case Command::SaveInPlace:
        return saveChanged(said);
    case Command::Backup:
        return runTool({QStringLiteral("backup"), base, QStringLiteral("--to"),
                        QStringLiteral("backups"), QStringLiteral("--keep"), QStringLiteral("2")},
                       said)
            == 0;
    case Command::BackupNewFolder:
        return runTool({QStringLiteral("backup"), base, QStringLiteral("--to"),
                        QStringLiteral("backups")},
                       said)
            == 0;
    case Command::Restore:
        return runTool({QStringLiteral("restore"), QStringLiteral("copy.dat"), base}, said) == 0;
    case Command::Export:
    case Command::ExportNew:
        return runTool({QStringLiteral("export"), base, QStringLiteral("--output"),
                        QStringLiteral("tickets.csv")},
                       said)
            == 0;
    }
    return false;
}

Recorded record(Command command, const QByteArray &current)
{
    Recorded recorded;
    prepare(command, current);
    recorded.before = filesBelow(QDir::currentPath());
    recorded.recorder = std::make_unique<crash::PosixRecorder>(QDir::currentPath(), kPiece);
    recorded.succeeded = run(command, &recorded.said);
    if (recorded.succeeded)
        recorded.recorder->reported();
    platform::installFileCalls(nullptr);
    recorded.after = filesBelow(QDir::currentPath());
    return recorded;
}

// A file that the command replaces: the old one or the new one whole until it reports
// success, the new one from then on. A file that was not there may also be missing before.
QStringList replacedWhole(const State &state, const Recorded &r, const QByteArray &name)
{
    const StateFile *file = state.file(name);
    const StateFile &now = r.after.value(name);
    if (state.reported) {
        if (!same(file, now))
            return {QStringLiteral("%1 is not the new one after success (%2)")
                        .arg(QString::fromUtf8(name), sizeOf(file))};
        return {};
    }
    if (same(file, now) || (r.before.contains(name) && same(file, r.before[name]))
        || (!file && !r.before.contains(name)))
        return {};
    return {QStringLiteral("%1 is neither the old one nor the new one (%2)")
                .arg(QString::fromUtf8(name), sizeOf(file))};
}

QStringList untouched(const State &state, const Recorded &r, const QByteArray &name)
{
    if (same(state.file(name), r.before[name]))
        return {};
    return {QStringLiteral("%1 changed").arg(QString::fromUtf8(name))};
}

// The promise of each command, for any state a power cut leaves.
crash::StateCheck promiseOf(Command command, const Recorded &r)
{
    const QByteArray base("base.dat");
    switch (command) {
    case Command::SaveByRename:
        return [&r, base](const State &state) {
            return replacedWhole(state, r, base);
        };
    case Command::SaveInPlace: {
        // Before its sync a save in place may leave the new register's first part over the
        // rest of the old one; from the sync on, both names lead to the new one (and from the
        // report of success on, where a fault left the sync out).
        const auto &ops = r.recorder->history().ops();
        const auto sync = std::find_if(ops.cbegin(), ops.cend(), [](const auto &op) {
            return op.kind == crash::History::Op::SyncData || op.kind == crash::History::Op::Sync;
        });
        const int synced = int(sync - ops.cbegin()) + 1;
        return [&r, synced](const State &state) {
            QStringList failures;
            if (state.calls < synced && !state.reported)
                return failures;
            for (const QByteArray &name : {QByteArray("base.dat"), QByteArray("base-link.dat")}) {
                if (!same(state.file(name), r.after[name]))
                    failures << QStringLiteral("%1 is not the new register after its sync (%2)")
                                    .arg(QString::fromUtf8(name), sizeOf(state.file(name)));
            }
            return failures;
        };
    }
    case Command::Backup:
    case Command::BackupNewFolder:
        return [&r, base](const State &state) {
            QStringList failures = untouched(state, r, base);
            const QList<QByteArray> made = r.added("backups/");
            if (made.size() != 1)
                return failures << QStringLiteral("the backup made %1 copies").arg(made.size());
            const StateFile *copy = state.file(made.first());
            const bool whole = same(copy, r.after[made.first()]);
            if (copy && !whole)
                failures
                    << QStringLiteral("the new copy is there, not whole (%1)").arg(sizeOf(copy));
            if (state.reported && !whole)
                failures << QStringLiteral("no whole new copy after success");
            int kept = 0, before = 0;
            for (auto it = r.before.cbegin(); it != r.before.cend(); ++it) {
                if (!it.key().startsWith("backups/"))
                    continue;
                ++before;
                if (const StateFile *old = state.file(it.key())) {
                    ++kept;
                    if (!same(old, *it))
                        failures << QStringLiteral("the old copy %1 changed")
                                        .arg(QString::fromUtf8(it.key()));
                }
            }
            if (kept < before && !whole)
                failures << QStringLiteral("an old copy went before the new one was whole");
            return failures;
        };
    case Command::Restore:
        return [&r, base](const State &state) {
            QStringList failures = replacedWhole(state, r, base);
            const QList<QByteArray> kept = r.added("backups/");
            if (kept.size() != 1)
                return failures << QStringLiteral("restore kept %1 copies").arg(kept.size());
            const StateFile *copy = state.file(kept.first());
            const bool replaced
                = state.file(base) && state.file(base)->bytes == r.after[base].bytes;
            if ((replaced || state.reported) && !(copy && copy->bytes == r.before[base].bytes))
                failures << QStringLiteral("the register was replaced, its kept copy is not whole "
                                           "(%1)")
                                .arg(sizeOf(copy));
            return failures;
        };
    case Command::Export:
    case Command::ExportNew:
        return [&r, base](const State &state) {
            return untouched(state, r, base) + replacedWhole(state, r, "tickets.csv");
        };
    }
    return {};
}

const char *nameOf(Command command)
{
    switch (command) {
    case Command::SaveByRename:
        return "save by rename";
    case Command::SaveInPlace:
        return "save in place";
    case Command::Backup:
        return "backup, --keep 2";
    case Command::BackupNewFolder:
        return "backup into a new folder";
    case Command::Restore:
        return "restore";
    case Command::Export:
        return "export over an older table";
    case Command::ExportNew:
        return "export to a new file";
    }
    return "";
}

} // namespace

class PowerCut : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyState_data();
    void everyState();
    void syncLeftOut_data();
    void syncLeftOut();
    void fullRegister_data();
    void fullRegister();

private:
    void commands();

    std::unique_ptr<testsupport::WorkingFolder> m_folder;
};

void PowerCut::init()
{
    m_folder = std::make_unique<testsupport::WorkingFolder>();
}

void PowerCut::cleanup()
{
    platform::installFileCalls(nullptr);
    m_folder.reset();
}

void PowerCut::commands()
{
    QTest::addColumn<Command>("command");
    for (Command command :
         {Command::SaveByRename, Command::SaveInPlace, Command::Backup, Command::BackupNewFolder,
          Command::Restore, Command::Export, Command::ExportNew})
        QTest::newRow(nameOf(command)) << command;
}

void PowerCut::everyState_data()
{
    commands();
}

// Registers of a few records, each written a record at a time: every state visited.
void PowerCut::everyState()
{
    QFETCH(Command, command);
    const Recorded r = record(command, registerOf(5));
    QVERIFY2(r.succeeded, qPrintable(r.said));
    QVERIFY(r.recorder->history().syncCount() > 0);
    const crash::Verdict verdict = crash::checkAll(r.recorder->history(), promiseOf(command, r));
    QVERIFY2(verdict.failure.isEmpty(), qPrintable(verdict.failure));
    qInfo("%s: %lld states after %d calls", nameOf(command), verdict.states,
          r.recorder->history().callCount());
    QVERIFY(verdict.states > 1);
}

void PowerCut::syncLeftOut_data()
{
    commands();
}

// Each sync the command makes, left out alone, leaves a state that breaks the promise: the
// check sees what a missing sync would lose.
void PowerCut::syncLeftOut()
{
    QFETCH(Command, command);
    const Recorded r = record(command, registerOf(5));
    QVERIFY2(r.succeeded, qPrintable(r.said));
    const int syncs = r.recorder->history().syncCount();
    QVERIFY(syncs > 0);
    for (int left = 0; left < syncs; ++left) {
        // The same history with one sync fewer: recorded again, as the fault would make it.
        m_folder.reset();
        m_folder = std::make_unique<testsupport::WorkingFolder>();
        Recorded again = record(command, registerOf(5));
        QVERIFY2(again.succeeded, qPrintable(again.said));
        const QStringList calls = again.recorder->history().calls();
        again.recorder->history().forgetSync(left);
        const crash::Verdict verdict
            = crash::checkAll(again.recorder->history(), promiseOf(command, again));
        QVERIFY2(!verdict.failure.isEmpty(),
                 qPrintable(QStringLiteral("with sync %1 left out, no state fails; the calls:\n%2")
                                .arg(left)
                                .arg(calls.join(u'\n'))));
    }
}

void PowerCut::fullRegister_data()
{
    QTest::addColumn<Command>("command");
    QTest::newRow("save by rename") << Command::SaveByRename;
    QTest::newRow("save in place") << Command::SaveInPlace;
    QTest::newRow("backup, --keep 2") << Command::Backup;
    QTest::newRow("restore") << Command::Restore;
}

// The full register, 65,534 tickets: random states of random moments, from a seed that is
// printed (TOLVIK_CRASH_SEED sets it).
void PowerCut::fullRegister()
{
    QFETCH(Command, command);
    bool given = false;
    const quint32 seed = quint32(qEnvironmentVariableIntValue("TOLVIK_CRASH_SEED", &given));
    const quint32 used = given ? seed : QRandomGenerator::system()->generate();
    qInfo("seed %u (TOLVIK_CRASH_SEED=%u repeats it)", used, used);
    const Recorded r = record(command, registerOf(tickets::kMaxTickets));
    QVERIFY2(r.succeeded, qPrintable(r.said));
    const crash::Verdict verdict
        = crash::checkSample(r.recorder->history(), used, 40, promiseOf(command, r));
    QVERIFY2(verdict.failure.isEmpty(), qPrintable(verdict.failure.left(4000)));
}

TOLVIK_TEST_CLASS(PowerCut)
#include "test_PowerCut.moc"
