// The mode bits of base.dat after a save: a new register as any new file, an existing one
// as it was.
#include "AsOrdinaryUser.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "register/RegisterFile.h"
#include "register/TicketRecord.h"

#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace tickets;

namespace {

constexpr int kNoFile = -1;

// The permission bits, set-id and sticky bits of a file, or kNoFile.
int modeOf(const char *path)
{
    struct stat info
    {
    };
    if (::stat(path, &info) != 0)
        return kNoFile;
    return int(info.st_mode & 07777);
}

QString octal(int mode)
{
    return mode == kNoFile ? QStringLiteral("none") : QStringLiteral("0%1").arg(mode, 0, 8);
}

bool saveOneTicket()
{
    TicketTable table;
    ProgramVariables vars;
    table.setCell(colTicketNo, 1, QStringLiteral("1"));
    table.setCell(colClientName, 1, QStringLiteral("Петров"));
    vars.RecordCount = 1;
    vars.NextTicketNo = 2;
    return RegisterFile().save(table, vars);
}

// Sets the process's file mode creation mask for one test, as a shell's umask does.
class Umask
{
public:
    explicit Umask(int mask)
        : m_previous(::umask(mode_t(mask)))
    {
    }
    ~Umask() { ::umask(m_previous); }

private:
    mode_t m_previous;
};

} // namespace

class RegisterFileModeTest : public QObject
{
    Q_OBJECT
private slots:
    void modeAfterSave_data();
    void modeAfterSave();
    void modeAfterSaveAsAnOrdinaryUser();
};

void RegisterFileModeTest::modeAfterSave_data()
{
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("before"); // kNoFile: the first save creates the file
    QTest::addColumn<int>("after");
    QTest::newRow("first save, umask 022") << 022 << kNoFile << 0644;
    QTest::newRow("first save, umask 077") << 077 << kNoFile << 0600;
    QTest::newRow("first save, umask 002") << 002 << kNoFile << 0664;
    QTest::newRow("over 0644") << 022 << 0644 << 0644;
    QTest::newRow("over 0640") << 022 << 0640 << 0640;
    QTest::newRow("over 0600") << 022 << 0600 << 0600;
    QTest::newRow("over 0664, wider than the umask") << 022 << 0664 << 0664;
    QTest::newRow("over 0604, others but not the group") << 022 << 0604 << 0604;
    // Writing a file clears its set-id bits: the new file must get them back after its bytes.
    QTest::newRow("over 02664, set-group-ID") << 022 << 02664 << 02664;
    QTest::newRow("over 04644, set-user-ID") << 022 << 04644 << 04644;
    QTest::newRow("over 01644, sticky") << 022 << 01644 << 01644;
    // Only root may write a file that nobody may write; for anyone else the save is refused.
    QTest::newRow("over 0444, as root") << 022 << 0444 << 0444;
}

void RegisterFileModeTest::modeAfterSave()
{
    QFETCH(int, umask);
    QFETCH(int, before);
    QFETCH(int, after);
    if (before == 0444 && ::geteuid() != 0)
        QSKIP("an ordinary user may not write a read-only register");
    testsupport::WorkingFolder folder;
    const Umask mask(umask);
    struct stat old = {};
    if (before != kNoFile) {
        QVERIFY(testsupport::writeFile(QStringLiteral("base.dat"), QByteArray()));
        QCOMPARE(::chmod("base.dat", mode_t(before)), 0);
        QCOMPARE(octal(modeOf("base.dat")), octal(before));
        QCOMPARE(::stat("base.dat", &old), 0);
    }
    QVERIFY(saveOneTicket());
    QCOMPARE(QFileInfo(QStringLiteral("base.dat")).size(), qint64(kRecordSize));
    QCOMPARE(octal(modeOf("base.dat")), octal(after));
    // The file has one name and its folder is writable: the save renamed a new file over it,
    // so the mode was given to a new file and not merely left on the old one.
    struct stat now = {};
    QCOMPARE(::stat("base.dat", &now), 0);
    if (before != kNoFile)
        QVERIFY(now.st_ino != old.st_ino);
}

// Root passes every permission check, so the modes are checked once more as nobody.
void RegisterFileModeTest::modeAfterSaveAsAnOrdinaryUser()
{
    VERIFY_AS_NOBODY(QStringLiteral("modeAfterSave"));
}

TOLVIK_TEST_CLASS(RegisterFileModeTest)
#include "test_RegisterFileMode.moc"
