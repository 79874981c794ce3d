// A power cut at every moment of the program's save on Windows, by ReplaceFileW over the
// register and by MoveFileExW where there is none yet: each state the model allows is put in
// a folder of its own and opened by the program, which must find what the save promised.
//
// Wine keeps none of NTFS's own ordering and loses nothing at a power cut: this checks the
// program's calls against the model of the disk only (FlushFileBuffers a sync,
// MOVEFILE_WRITE_THROUGH a rename with its folder's sync, ReplaceFileW two renames with no
// sync), not what NTFS does.
#include "CrashModel.h"
#include "WindowsRecorder.h"

#include "../register/RecordBytes.h"
#include "TestMain.h"
#include "TestSupport.h"

#include "register/TicketBook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using crash::State;

namespace {

constexpr qint64 kPiece = recordbytes::kRecord; // one record per write

QByteArray registerOf(int records)
{
    QByteArray bytes;
    for (int i = 0; i < records; ++i)
        bytes += recordbytes::record(
            recordbytes::ticket(QString::number(i + 1), QStringLiteral("Петров П.П. %1").arg(i)),
            records + 1);
    return bytes;
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The program's save: a ticket taken in.
bool saveOneMore(const QString &path)
{
    tickets::TicketBook book(path);
    if (book.open() == tickets::RegisterFile::OpenResult::Failed)
        return false;
    tickets::RowCells cells;
    cells[tickets::colTicketNo] = QString::number(book.vars().NextTicketNo++);
    cells[tickets::colStatus] = QStringLiteral("в работе");
    book.table().setRowCells(++book.vars().RecordCount, cells);
    return book.save();
}

// What the program finds when it opens the register a state left: its bytes, or none.
std::optional<QByteArray> openedAfter(const State &state, QString *why)
{
    QTemporaryDir folder;
    for (auto it = state.folders.cbegin(); it != state.folders.cend(); ++it) {
        if (!it->isEmpty())
            QDir(folder.path()).mkpath(QString::fromUtf8(*it));
    }
    for (auto it = state.files.cbegin(); it != state.files.cend(); ++it) {
        QFile file(folder.filePath(QString::fromUtf8(it.key())));
        if (!file.open(QIODevice::WriteOnly) || file.write(it->bytes) != it->bytes.size()) {
            *why = QStringLiteral("the state could not be written");
            return std::nullopt;
        }
    }
    const QString path = folder.filePath(QStringLiteral("base.dat"));
    tickets::TicketBook book(path);
    switch (book.open()) {
    case tickets::RegisterFile::OpenResult::Failed:
        *why = QStringLiteral("the register did not open");
        return std::nullopt;
    case tickets::RegisterFile::OpenResult::Missing:
        return QByteArray();
    case tickets::RegisterFile::OpenResult::Opened:
        break;
    }
    return contentsOf(path);
}

struct Recorded
{
    std::unique_ptr<crash::WindowsRecorder> recorder;
    QByteArray before; // empty: no register
    QByteArray after;
    bool saved = false;
};

Recorded record(int records)
{
    Recorded r;
    if (records > 0) {
        QFile file(QStringLiteral("base.dat"));
        file.open(QIODevice::WriteOnly);
        file.write(registerOf(records));
        file.close();
        r.before = registerOf(records);
    }
    r.recorder = std::make_unique<crash::WindowsRecorder>(QDir::currentPath(), kPiece);
    r.saved = saveOneMore(QDir::current().absoluteFilePath(QStringLiteral("base.dat")));
    if (r.saved)
        r.recorder->reported();
    platform::installFileCalls(nullptr);
    r.after = contentsOf(QStringLiteral("base.dat"));
    return r;
}

// The old register or the new one until the save reports success, the new one from then on.
crash::StateCheck promiseOf(const Recorded &r)
{
    return [&r](const State &state) -> QStringList {
        QString why;
        const std::optional<QByteArray> opened = openedAfter(state, &why);
        if (!opened)
            return {why};
        if (*opened == r.after || (!state.reported && *opened == r.before))
            return {};
        return {QStringLiteral("the program opened %1 bytes, neither the old register (%2) nor "
                               "the new one (%3)%4")
                    .arg(opened->size())
                    .arg(r.before.size())
                    .arg(r.after.size())
                    .arg(state.reported ? QStringLiteral(" after success") : QString())};
    };
}

} // namespace

class PowerCutWindows : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyState_data();
    void everyState();
    void syncLeftOut_data();
    void syncLeftOut();

private:
    std::unique_ptr<testsupport::WorkingFolder> m_folder;
};

void PowerCutWindows::init()
{
    m_folder = std::make_unique<testsupport::WorkingFolder>();
}

void PowerCutWindows::cleanup()
{
    platform::installFileCalls(nullptr);
    m_folder.reset();
}

void PowerCutWindows::everyState_data()
{
    QTest::addColumn<int>("records");
    QTest::newRow("over the register, ReplaceFileW") << 5;
    QTest::newRow("the first save, MoveFileExW") << 0;
}

void PowerCutWindows::everyState()
{
    QFETCH(int, records);
    const Recorded r = record(records);
    QVERIFY(r.saved);
    QCOMPARE(r.after.size(), qsizetype(records + 1) * recordbytes::kRecord);
    const crash::Verdict verdict = crash::checkAll(r.recorder->history(), promiseOf(r));
    QVERIFY2(verdict.failure.isEmpty(), qPrintable(verdict.failure));
    qInfo("%lld states after %d calls", verdict.states, r.recorder->history().callCount());
    QVERIFY(verdict.states > 1);
}

void PowerCutWindows::syncLeftOut_data()
{
    everyState_data();
}

// Each flush or written-through move left out alone leaves a state the program cannot open
// as promised.
void PowerCutWindows::syncLeftOut()
{
    QFETCH(int, records);
    const int syncs = record(records).recorder->history().syncCount();
    QVERIFY(syncs > 0);
    for (int left = 0; left < syncs; ++left) {
        m_folder.reset();
        m_folder = std::make_unique<testsupport::WorkingFolder>();
        Recorded r = record(records);
        QVERIFY(r.saved);
        const QStringList calls = r.recorder->history().calls();
        r.recorder->history().forgetSync(left);
        const crash::Verdict verdict = crash::checkAll(r.recorder->history(), promiseOf(r));
        QVERIFY2(!verdict.failure.isEmpty(),
                 qPrintable(QStringLiteral("with sync %1 left out, no state fails; the calls:\n%2")
                                .arg(left)
                                .arg(calls.join(u'\n'))));
    }
}

TOLVIK_TEST_CLASS(PowerCutWindows)
#include "test_PowerCutWindows.moc"
