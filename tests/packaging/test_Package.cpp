// The .deb as a shop's computer gets it: unpacked with dpkg -x into a fresh folder, its files
// in their places and nothing else, its menu entry, AppStream data and manual pages valid,
// and the installed program started as the menu starts it, until its main window shows.
#include "TestMain.h"
#include "TestSupport.h"
#include "register/RegisterFile.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// Both paths come in from the build as string literals, which QStringLiteral needs. The paths
// below them have no leading slash because QTemporaryDir::filePath() refuses absolute ones, and
// installed() joins them to the unpacked tree.
const QString kPackage = QStringLiteral(TOLVIK_PACKAGE_FILE);
const QString kBuiltProgram = QStringLiteral(TOLVIK_BUILT_PROGRAM);
const QString kDesktopEntry = QStringLiteral("usr/share/applications/ru.tolvik.Tolvik.desktop");
const QString kMetainfo = QStringLiteral("usr/share/metainfo/ru.tolvik.Tolvik.metainfo.xml");
const QString kRegisterTool = QStringLiteral("usr/bin/tolvik-register");
const QString kBackupService = QStringLiteral("usr/lib/systemd/user/tolvik-backup.service");
const QString kBackupTimer = QStringLiteral("usr/lib/systemd/user/tolvik-backup.timer");
// filesInTheirPlaces() and iconsHaveTheirSizes() both walk this list, so a size added here has to
// be both shipped and drawn at that size.
const QList<int> kIconSizes = {16, 22, 24, 32, 48, 64, 128, 256};

// A home folder whose path has a space and Cyrillic in it, as a shop's user may well have.
QString homeTemplate()
{
    // QTemporaryDir replaces the trailing XXXXXX with random characters, so the path is new for
    // each test run that asks for one.
    return QDir::tempPath() + QStringLiteral("/дом мастера-XXXXXX");
}

// What run() brings back. The exit code means something only when finished is true, so callers
// check finished first.
struct Run
{
    bool finished = false; // started, and ended by itself within the time allowed
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program to its end and collects its output, blocking the test meanwhile. A program that
// cannot be started gives finished false, exitCode -1 and the reason in err, so described() can
// print a start failure like other failures.
Run run(const QString &program, const QStringList &arguments, const QString &folder = {},
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // An empty folder leaves the program in the test's own working directory.
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    Run result;
    if (!process.waitForStarted()) {
        result.err = program + QStringLiteral(": ") + process.errorString();
        return result;
    }
    // The program sees the end of its input at once, so one that reads standard input does not
    // wait there until the time runs out.
    process.closeWriteChannel();
    // The limit is two minutes, in milliseconds. A crash ends the process too, but with another
    // exit status, so it does not count as finished.
    result.finished
        = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit;
    // Still running here means that the time ran out. The process is killed and waited for before
    // its output is read, so that what it printed until then still reaches the failure message.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QString described(const Run &result)
{
    // Both texts go in through one arg() call: with two calls, a %3 printed by the program itself
    // would be taken for a place to fill.
    return QStringLiteral("exit %1\n%2\n%3").arg(result.exitCode).arg(result.out, result.err);
}

bool hasTool(const QString &name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}

// The keys of one group of a desktop entry or a systemd unit, as written (a key that comes
// twice keeps its values in order).
QMultiMap<QString, QString> groupOf(const QString &path, const QString &group)
{
    // QMultiMap returns the values of one key newest first, and value() gives the one inserted
    // last. A caller that needs the order of the file has to reverse values().
    QMultiMap<QString, QString> keys;
    QString current;
    const QStringList lines = QString::fromUtf8(testsupport::readFile(path)).split(u'\n');
    for (const QString &line : lines) {
        if (line.startsWith(u'[')) {
            current = line.trimmed();
            continue;
        }
        // Only the first equals sign splits the line, so A=b=c gives the key A and the value b=c.
        // A line without one, or with nothing before it, is passed over.
        const qsizetype equals = line.indexOf(u'=');
        if (current == u'[' + group + u']' && equals > 0 && !line.startsWith(u'#'))
            keys.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return keys;
}

// A systemd command line split into words, double quotes honoured.
QStringList commandWords(const QString &line)
{
    // The flag inWord is kept apart from the text of the word so that an empty pair of quotes
    // still counts as a word. For example, a "b c"d "" gives three words: a, then b cd, then an
    // empty one.
    QStringList words;
    QString word;
    bool quoted = false;
    bool inWord = false;
    for (const QChar c : line) {
        if (c == u'"') {
            quoted = !quoted;
            inWord = true;
        } else if (c.isSpace() && !quoted) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else {
            word.append(c);
            inWord = true;
        }
    }
    // The last word has no space after it to end it, so it is added here.
    if (inWord)
        words.append(word);
    return words;
}

// What the program's painting log says reached the screen first: the main window, a
// message box (the program then waits for it before its main window opens), or nothing.
// Qt logs every flush of a window's contents to the screen under qt.widgets.painting.
enum class FirstWindow { None, MainWindow, MessageBox };

// Finds the earliest matching line of the whole log. The caller passes everything read so far, so
// a line cut in two between reads is recognised once its rest has arrived. Flushes of widgets of
// other classes do not match and are passed over.
FirstWindow firstWindowIn(const QString &log)
{
    // Compiled once, as the waiting loop of menuEntryStartsTheProgram() searches on every round.
    // The multiline option lets the caret match at the start of any line, not just at the start of
    // the log.
    static const QRegularExpression flush(
        QStringLiteral(
            "^qt\\.widgets\\.painting: Flushing .* of (mainwindow::TForm1|QMessageBox)\\("),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = flush.match(log);
    if (!match.hasMatch())
        return FirstWindow::None;
    return match.captured(1) == u"QMessageBox" ? FirstWindow::MessageBox : FirstWindow::MainWindow;
}

} // namespace

// Makes the enum a type that a test data column can hold. The macro has to stand outside the
// unnamed namespace.
Q_DECLARE_METATYPE(FirstWindow)

class PackageTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before the other slots, and none of them runs if it fails: they rely on
    // the tree it unpacks. A slot whose name ends in _data fills the rows for the test of the same
    // name.
    void initTestCase();
    void filesInTheirPlaces();
    void iconsHaveTheirSizes();
    void dependsOnTheRuntimeOnly();
    void programsFindTheSystemLibraries();
    void registerToolHelps();
    void menuEntryIsValid();
    void metainfoIsValid();
    void manualPagesAreClean_data();
    void manualPagesAreClean();
    void lintianAccepts();
    void menuEntryStartsTheProgram_data();
    void menuEntryStartsTheProgram();
    void backupServiceCopiesTheMenuRegister();

private:
    QString installed(const QString &path) const { return m_root.filePath(path); }
    // A path the package names as installed (/usr/...), inside the unpacked tree.
    QString unpacked(const QString &absolute) const
    {
        // Drops the leading slash, so /usr/bin/tolvik becomes usr/bin/tolvik under the root. The
        // copy is needed because remove() changes the string it is called on.
        return m_root.filePath(QString(absolute).remove(0, 1));
    }
    // Tests that need the tool skip themselves when this is false; those that only list or inspect
    // programs leave it out.
    bool hasRegisterTool() const { return QFileInfo::exists(installed(kRegisterTool)); }
    // The menu entry's command, in the unpacked tree.
    QString menuCommand() const
    {
        // The whole Exec value is taken as one path. That holds as long as the command has no
        // arguments, which menuEntryIsValid() checks.
        return unpacked(groupOf(installed(kDesktopEntry), QStringLiteral("Desktop Entry"))
                            .value(QStringLiteral("Exec")));
    }

    // Filled once by initTestCase() and shared by the tests, which look at the tree or run
    // programs from it. The folder is removed when the test object is destroyed.
    QTemporaryDir m_root;
};

void PackageTest::initTestCase()
{
    QVERIFY2(QFileInfo::exists(kPackage),
             qPrintable(QStringLiteral("%1 is missing: the packaging_MakePackage test makes it")
                            .arg(kPackage)));
    // Stops a package left from an earlier build from being tested in place of the current
    // program. Equal times pass.
    QVERIFY2(QFileInfo(kPackage).lastModified() >= QFileInfo(kBuiltProgram).lastModified(),
             qPrintable(QStringLiteral("%1 is older than the program built beside it: the "
                                       "packaging_MakePackage test makes it again")
                            .arg(kPackage)));
    QVERIFY(m_root.isValid());
    // The -x option only extracts the files: it runs no package scripts and does not register the
    // package as installed, so the test needs no root rights.
    const Run unpack = run(QStringLiteral("dpkg"), {QStringLiteral("-x"), kPackage, m_root.path()});
    QVERIFY2(unpack.finished && unpack.exitCode == 0, qPrintable(described(unpack)));
}

void PackageTest::filesInTheirPlaces()
{
    // Every file of the package, with whether it is a program; nothing else may be in it
    // (no test program, no build file), except tolvik-register once that tool is built.
    QMap<QString, bool> expected = {
        {QStringLiteral("usr/bin/tolvik"), true},
        {QStringLiteral("usr/libexec/tolvik/tolvik-launch"), true},
        {kDesktopEntry, false},
        {kMetainfo, false},
        {QStringLiteral("usr/share/icons/hicolor/scalable/apps/tolvik.svg"), false},
        {kBackupService, false},
        {kBackupTimer, false},
        {QStringLiteral("usr/share/doc/tolvik/copyright"), false},
        {QStringLiteral("usr/share/doc/tolvik/changelog.gz"), false},
        {QStringLiteral("usr/share/lintian/overrides/tolvik"), false},
    };
    // One arg() call fills both places marked %1, so 16 gives the folder 16x16.
    for (const int size : kIconSizes)
        expected.insert(QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/tolvik.png").arg(size),
                        false);
    // Four pages in all: an empty language gives usr/share/man/man1/, and ru/ gives
    // usr/share/man/ru/man1/.
    for (const QString &language : {QString(), QStringLiteral("ru/")})
        for (const QString &page : {QStringLiteral("tolvik"), QStringLiteral("tolvik-register")})
            expected.insert(QStringLiteral("usr/share/man/%1man1/%2.1.gz").arg(language, page),
                            false);
    if (hasRegisterTool())
        expected.insert(kRegisterTool, true);

    QStringList found;
    // The Hidden and System filters bring in dot files and broken links as well, which would
    // otherwise go unnoticed in the package.
    QDirIterator it(m_root.path(), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(m_root.path()).relativeFilePath(it.next()));
    // The iterator promises no order, while the keys of a QMap come sorted. The two lists can be
    // compared only after this sort.
    found.sort();
    QCOMPARE(found, QStringList(expected.keys()));

    for (auto file = expected.cbegin(); file != expected.cend(); ++file) {
        const QFileInfo info(installed(file.key()));
        // Checked before the permissions, since those of a link would be read from its target.
        QVERIFY2(!info.isSymLink(), qPrintable(file.key()));
        // The owner and user digits are the same because whoever runs the test has unpacked the
        // files and so owns them.
        const QFile::Permissions mode = file.value()
            ? QFile::Permissions(0x7755) // rwxr-xr-x, in Qt's owner/user/group/other bits
            : QFile::Permissions(0x6644); // rw-r--r--
        QCOMPARE(info.permissions(), mode);
        // A gzip stream begins with these two bytes, so a file that merely bears the suffix fails.
        if (file.key().endsWith(u".gz"))
            QVERIFY2(testsupport::readFile(info.filePath()).startsWith("\x1f\x8b"),
                     qPrintable(file.key() + QStringLiteral(" is not gzip")));
    }
}

void PackageTest::iconsHaveTheirSizes()
{
    for (const int size : kIconSizes) {
        const QString path
            = installed(QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/tolvik.png").arg(size));
        QImageReader reader(path);
        // A missing or unreadable image gives an empty format and fails here. The size below is
        // compared with the name of the folder the icon lies in.
        QCOMPARE(reader.format(), QByteArray("png"));
        QCOMPARE(reader.size(), QSize(size, size));
    }
    // The drawing is only searched for its opening and closing tags, not rendered, so the test
    // does not depend on Qt's SVG support.
    const QByteArray svg = testsupport::readFile(
        installed(QStringLiteral("usr/share/icons/hicolor/scalable/apps/tolvik.svg")));
    QVERIFY(svg.contains("<svg") && svg.contains("</svg>"));
}

void PackageTest::dependsOnTheRuntimeOnly()
{
    const Run fields = run(QStringLiteral("dpkg-deb"),
                           {QStringLiteral("--field"), kPackage, QStringLiteral("Depends")});
    QVERIFY2(fields.finished && fields.exitCode == 0, qPrintable(described(fields)));
    QStringList depends;
    // Keeps the bare package name: an entry such as "libcups2 (>= 2.3)" is cut at its first space
    // and gives libcups2.
    for (const QString &entry : fields.out.split(u',', Qt::SkipEmptyParts))
        depends.append(entry.trimmed().section(u' ', 0, 0));
    // Found from the binaries, what Qt loads at run time, and CUPS's client library, which
    // the receipts load by name when one is printed.
    for (const char *needed :
         {"libqt6widgets6", "libqt6printsupport6", "qt6-qpa-plugins", "qt6-translations-l10n",
          "fonts-liberation2", "libfontconfig1", "libcups2"})
        QVERIFY2(depends.contains(QLatin1String(needed)), qPrintable(fields.out));
    // The launcher's failures reach a menu start as notifications where notify-send is there.
    const Run recommends = run(QStringLiteral("dpkg-deb"),
                               {QStringLiteral("--field"), kPackage, QStringLiteral("Recommends")});
    QVERIFY2(recommends.finished && recommends.exitCode == 0, qPrintable(described(recommends)));
    QCOMPARE(recommends.out.trimmed(), QStringLiteral("libnotify-bin"));
    // Nothing that building or testing needs.
    static const QRegularExpression buildOrTest(
        QStringLiteral("^(cmake|ninja-build|build-essential|g\\+\\+.*|clang.*|.*-dev|qt6-base-dev.*"
                       "|lintian|desktop-file-utils|appstream|libbenchmark.*|strace|cups.*"
                       "|poppler-utils)$"));
    // The pattern is anchored at both ends, so cups.* turns away the package cups but not
    // libcups2, which is required above.
    for (const QString &package : depends)
        QVERIFY2(!buildOrTest.match(package).hasMatch(), qPrintable(package));

    // The backup timer stays off until its user enables it: nothing is run on installing.
    QTemporaryDir control;
    const Run controlFiles
        = run(QStringLiteral("dpkg-deb"), {QStringLiteral("--control"), kPackage, control.path()});
    QVERIFY2(controlFiles.finished && controlFiles.exitCode == 0,
             qPrintable(described(controlFiles)));
    // An installation script such as postinst would be listed here as one more file. entryList()
    // sorts by name, so the order compared below is settled.
    const QStringList scripts = QDir(control.path()).entryList(QDir::Files);
    QCOMPARE(scripts, (QStringList {QStringLiteral("control"), QStringLiteral("md5sums")}));
}

void PackageTest::programsFindTheSystemLibraries()
{
    QStringList programs = {QStringLiteral("usr/bin/tolvik")};
    if (hasRegisterTool())
        programs.append(kRegisterTool);
    for (const QString &program : programs) {
        const Run dynamic
            = run(QStringLiteral("readelf"), {QStringLiteral("--dynamic"), installed(program)});
        QVERIFY2(dynamic.finished && dynamic.exitCode == 0, qPrintable(described(dynamic)));
        // Shows that the program is linked to the shared Qt 6 library. Below, both tags are
        // searched for because the word RUNPATH does not contain RPATH.
        QVERIFY2(dynamic.out.contains(u"libQt6Core.so.6"), qPrintable(dynamic.out));
        // A run path would send the program to the build folder's libraries, or nowhere.
        QVERIFY2(!dynamic.out.contains(u"RPATH") && !dynamic.out.contains(u"RUNPATH"),
                 qPrintable(program + u'\n' + dynamic.out));
        // Stripping removes .symtab and the debugging sections but leaves .dynsym, which the
        // loader needs, so only the former are looked for.
        const Run symbols
            = run(QStringLiteral("readelf"), {QStringLiteral("--sections"), installed(program)});
        QVERIFY2(symbols.finished && symbols.exitCode == 0, qPrintable(described(symbols)));
        QVERIFY2(!symbols.out.contains(u".debug_info") && !symbols.out.contains(u".symtab"),
                 qPrintable(program + QStringLiteral(" is not stripped")));
    }
}

void PackageTest::registerToolHelps()
{
    if (!hasRegisterTool())
        QSKIP("the package has no tolvik-register yet: its --help is not run");
    const Run help = run(installed(kRegisterTool), {QStringLiteral("--help")}, m_root.path());
    QVERIFY2(help.finished && help.exitCode == 0, qPrintable(described(help)));
    for (const char *word : {"export", "check", "backup", "restore", "--output", "--to", "--keep"})
        QVERIFY2(help.out.contains(QLatin1String(word)), qPrintable(help.out));
}

void PackageTest::menuEntryIsValid()
{
    // A missing validator fails this test, whereas a missing man or lintian only skips theirs.
    if (!hasTool(QStringLiteral("desktop-file-validate")))
        QFAIL("desktop-file-validate is missing: scripts/deps installs desktop-file-utils");
    const Run validate = run(QStringLiteral("desktop-file-validate"), {installed(kDesktopEntry)});
    // Silence on standard output is required besides exit code 0, so a remark printed there fails
    // the test even if the entry is accepted.
    QVERIFY2(validate.finished && validate.exitCode == 0 && validate.out.isEmpty(),
             qPrintable(described(validate)));

    const auto entry = groupOf(installed(kDesktopEntry), QStringLiteral("Desktop Entry"));
    QCOMPARE(entry.value(QStringLiteral("Name")), QStringLiteral("Tolvik"));
    QVERIFY(!entry.value(QStringLiteral("Comment[ru]")).isEmpty());
    // The list is split at its semicolons, so Office has to be a whole category and not part of a
    // longer name.
    QVERIFY(entry.value(QStringLiteral("Categories")).split(u';').contains(u"Office"));
    QCOMPARE(entry.value(QStringLiteral("Icon")), QStringLiteral("tolvik"));
    // The class of the program's windows, which ties them to the entry in a taskbar.
    QCOMPARE(entry.value(QStringLiteral("StartupWMClass")), QStringLiteral("Tolvik"));
    // The command is the package's own launcher, by its full path, with no arguments.
    const QString exec = entry.value(QStringLiteral("Exec"));
    QVERIFY2(exec.startsWith(u"/usr/") && !exec.contains(u' '), qPrintable(exec));
    QVERIFY2(QFileInfo(menuCommand()).isExecutable(), qPrintable(exec));
}

void PackageTest::metainfoIsValid()
{
    if (!hasTool(QStringLiteral("appstreamcli")))
        QFAIL("appstreamcli is missing: scripts/deps installs appstream");
    // Without network access, the result does not depend on whether the addresses named in the
    // data can be reached.
    const Run validate = run(QStringLiteral("appstreamcli"),
                             {QStringLiteral("validate"), QStringLiteral("--no-net"),
                              QStringLiteral("--no-color"), installed(kMetainfo)});
    QVERIFY2(validate.finished && validate.exitCode == 0, qPrintable(described(validate)));
    // It names the menu entry that the package installs.
    const QString launchable = QStringLiteral("<launchable type=\"desktop-id\">%1</launchable>")
                                   .arg(QFileInfo(kDesktopEntry).fileName());
    const QString metainfo = QString::fromUtf8(testsupport::readFile(installed(kMetainfo)));
    QVERIFY(metainfo.contains(launchable));
    // Its newest release, the first listed, is the package's version: a software centre
    // shows that one as installed.
    const Run version = run(QStringLiteral("dpkg-deb"),
                            {QStringLiteral("--field"), kPackage, QStringLiteral("Version")});
    QVERIFY2(version.finished && version.exitCode == 0, qPrintable(described(version)));
    // A search from the start stops at the first release in the file, and the version has to be
    // its first attribute to be found.
    const QRegularExpressionMatch newest
        = QRegularExpression(QStringLiteral("<release version=\"([^\"]+)\"")).match(metainfo);
    QVERIFY(newest.hasMatch());
    // The two are compared as text, so a Debian revision such as -1 in the package's version would
    // have to stand in the release as well.
    QCOMPARE(newest.captured(1), version.out.trimmed());
}

void PackageTest::manualPagesAreClean_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("mentions"); // patterns the shown page must match
    // These are regular expressions, so the words are escaped. An exit status has to open an
    // indented line and be followed by a space: "   1   text" matches, while a 1 within a sentence
    // does not.
    QStringList tool;
    for (const char *word :
         {"export", "check", "backup", "restore", "--output", "--to", "--keep", "--help"})
        tool.append(QRegularExpression::escape(QLatin1String(word)));
    for (const char *status : {"0", "1", "2"}) // the exit statuses, each a paragraph's tag
        tool.append(QStringLiteral("^ +%1 ").arg(QLatin1String(status)));
    // Escaped by hand, unlike the words above. Both languages share the patterns, as names of
    // files and units are not translated.
    const QStringList program = {"base\\.dat", "~/Tolvik", "tolvik-backup\\.timer"};
    QTest::newRow("tolvik") << "usr/share/man/man1/tolvik.1.gz" << program;
    QTest::newRow("tolvik, Russian") << "usr/share/man/ru/man1/tolvik.1.gz" << program;
    QTest::newRow("tolvik-register") << "usr/share/man/man1/tolvik-register.1.gz" << tool;
    QTest::newRow("tolvik-register, Russian")
        << "usr/share/man/ru/man1/tolvik-register.1.gz" << tool;
}

void PackageTest::manualPagesAreClean()
{
    QFETCH(QString, page);
    QFETCH(QStringList, mentions);
    if (!hasTool(QStringLiteral("man")))
        QSKIP("man is not installed");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A fixed width keeps the line breaks, and so the result of the patterns, independent of the
    // tester's terminal.
    environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("MAN_KEEP_FORMATTING"), QString());
    // As lintian reads them: every complaint of groff counts.
    const Run shown = run(QStringLiteral("man"),
                          {QStringLiteral("--warnings"), QStringLiteral("-E"),
                           QStringLiteral("UTF-8"), QStringLiteral("-l"), installed(page)},
                          m_root.path(), environment);
    // Formatter warnings go to standard error and need not change the exit code, so that output
    // has to be empty too.
    QVERIFY2(shown.finished && shown.exitCode == 0 && shown.err.isEmpty(),
             qPrintable(described(shown)));
    for (const QString &mention : mentions)
        QVERIFY2(QRegularExpression(mention, QRegularExpression::MultilineOption)
                     .match(shown.out)
                     .hasMatch(),
                 qPrintable(mention + QStringLiteral(" is not in ") + page + u'\n' + shown.out));
}

void PackageTest::lintianAccepts()
{
    if (!hasTool(QStringLiteral("lintian")))
        QSKIP("lintian is not installed: the package is not checked against Debian's rules");
    const Run lintian
        = run(QStringLiteral("lintian"),
              {QStringLiteral("--fail-on"), QStringLiteral("error,warning"), kPackage});
    QVERIFY2(lintian.finished && lintian.exitCode == 0, qPrintable(described(lintian)));

    // Every tag, the informational and pedantic ones included: the fortify false positive is
    // overridden, and the override matches what lintian reports.
    const Run everything = run(QStringLiteral("lintian"),
                               {QStringLiteral("-I"), QStringLiteral("--pedantic"), kPackage});
    // The exit code is left out on purpose here: this run is judged by the tags in its output.
    QVERIFY2(everything.finished, qPrintable(described(everything)));
    // An overridden tag is not printed by default, so seeing the first one means that its override
    // did not apply. The other two are what lintian prints about overrides that match nothing.
    for (const char *tag :
         {"hardening-no-fortify-functions", "unused-override", "mismatched-override"})
        QVERIFY2(!everything.out.contains(QLatin1String(tag)), qPrintable(described(everything)));
}

void PackageTest::menuEntryStartsTheProgram_data()
{
    // folderThere and registerThere describe the home folder before the start. A register without
    // its folder cannot exist, so that pair has no row.
    QTest::addColumn<bool>("folderThere");
    QTest::addColumn<bool>("registerThere");
    QTest::addColumn<FirstWindow>("expected");
    QTest::newRow("first start: the folder is made, with an empty register")
        << false << false << FirstWindow::MainWindow;
    QTest::newRow("a register of the shop's") << true << true << FirstWindow::MainWindow;
    // The launcher makes a register only with the folder: a register gone missing from
    // the folder is reported by the program, before its main window.
    QTest::newRow("the folder without its register") << true << false << FirstWindow::MessageBox;
}

void PackageTest::menuEntryStartsTheProgram()
{
    QFETCH(bool, folderThere);
    QFETCH(bool, registerThere);
    QFETCH(FirstWindow, expected);

    QTemporaryDir home(homeTemplate());
    QTemporaryDir menuFolder; // where a menu starts a program: not where the register goes
    const QString folder = home.filePath(QStringLiteral("Tolvik"));
    const QString registerPath = folder + QStringLiteral("/base.dat");
    if (folderThere)
        QVERIFY(QDir().mkdir(folder));
    QByteArray stored;
    if (registerThere) {
        tickets::TicketTable table;
        table.setRowCells(1,
                          {"1", "Иванов", "0501234567", "Nokia 3310", "351234567890123", "",
                           "не включается", "05.03.2009", "500", "-", "", "", "", "", "-"});
        tickets::ProgramVariables variables;
        // The sample holds ticket 1, so the next number is 2.
        variables.NextTicketNo = 2;
        QVERIFY(tickets::RegisterFile(registerPath).save(table, variables));
        // The bytes are kept from before the start, to show afterwards that opening the register
        // did not change it.
        stored = testsupport::readFile(registerPath);
        // A change to the sample row or to what save() writes shows here, before the program is
        // started.
        QCOMPARE(stored.size(), 924);
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Points the program at the temporary home, so the test does not touch the register of the
    // user who runs it.
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Turns on the log lines that firstWindowIn() searches for; offscreen, set above, lets the
    // windows be painted without a display.
    environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                       QStringLiteral("qt.widgets.painting=true"));
    // The installed program finds Qt where the system keeps it.
    for (const char *name : {"LD_LIBRARY_PATH", "QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH"})
        environment.remove(QLatin1String(name));

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(menuFolder.path());
    // Qt normally logs to standard error, while readAll() below reads the standard output channel,
    // so the two are merged.
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(menuCommand(), {});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    QString log;
    QElapsedTimer clock;
    clock.start();
    // Waits for the first of three things: a known window in the log, the end of the program, or
    // sixty seconds gone.
    while (firstWindowIn(log) == FirstWindow::None && program.state() == QProcess::Running
           && clock.elapsed() < 60000) {
        // Waits at most 200 milliseconds at a time, so the state and the clock are looked at even
        // while the program prints nothing.
        program.waitForReadyRead(200);
        log += QString::fromUtf8(program.readAll());
    }
    // Noted before the kill, which would make the answer false in each case. After a timeout it is
    // true, and the check of the first window then fails instead.
    const bool stillRunning = program.state() == QProcess::Running;
    // With its window open the program would wait for a user, so it is ended by force. What it had
    // still printed is added to the log below for the failure messages.
    program.kill();
    program.waitForFinished();
    log += QString::fromUtf8(program.readAll());

    QVERIFY2(stillRunning, qPrintable(QStringLiteral("the program ended:\n") + log.right(3000)));
    QVERIFY2(firstWindowIn(log) == expected,
             qPrintable(QStringLiteral("not the window expected first:\n") + log.right(3000)));
    // The folder the program was started in has to stay empty: the register belongs in the home
    // folder.
    QCOMPARE(QDir(menuFolder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
    // A register that was there keeps its exact bytes. Otherwise one may exist only if the folder
    // did not: the first start gives true and true, the folder without its register false and
    // false.
    if (registerThere)
        QCOMPARE(testsupport::readFile(registerPath), stored);
    else
        QCOMPARE(QFileInfo::exists(registerPath), !folderThere);
    // QFileInfo gives size 0 for a missing file as well, so this proves an empty register only
    // after the check of existence above.
    if (!folderThere)
        QCOMPARE(QFileInfo(registerPath).size(), 0);
}

void PackageTest::backupServiceCopiesTheMenuRegister()
{
    if (!hasRegisterTool())
        QSKIP("the package has no tolvik-register yet: the backup service is not run");
    QTemporaryDir home(homeTemplate());
    const QString folder = home.filePath(QStringLiteral("Tolvik"));
    QVERIFY(QDir().mkdir(folder));
    const QString registerPath = folder + QStringLiteral("/base.dat");
    tickets::TicketTable table;
    table.setRowCells(1,
                      {"1", "Петров", "0671112233", "Samsung", "", "", "экран", "01.02.2010", "300",
                       "-", "", "", "", "", "-"});
    QVERIFY(tickets::RegisterFile(registerPath).save(table, tickets::ProgramVariables()));

    // The timer starts it with the user's home for %h; the service copies the register of
    // the launcher's folder only when there is one.
    const auto unit = groupOf(installed(kBackupService), QStringLiteral("Unit"));
    // The unit's condition has to name the very file written above, once %h is replaced by the
    // temporary home.
    QCOMPARE(unit.value(QStringLiteral("ConditionPathExists"))
                 .replace(QStringLiteral("%h"), home.path()),
             registerPath);
    const auto timer = groupOf(installed(kBackupTimer), QStringLiteral("Install"));
    // Enabling a timer links it to the target named here, and timers.target is the one that starts
    // a user's timers.
    QCOMPARE(timer.value(QStringLiteral("WantedBy")), QStringLiteral("timers.target"));

    const auto service = groupOf(installed(kBackupService), QStringLiteral("Service"));
    QStringList commands = service.values(QStringLiteral("ExecStartPre"));
    std::reverse(commands.begin(), commands.end()); // QMultiMap gives the last one first
    // systemd runs the ExecStartPre commands before ExecStart, so the main command goes last.
    commands.append(service.values(QStringLiteral("ExecStart")));
    for (const QString &command : commands) {
        // The home is filled in before the line is split, and its path has a space. Unless the
        // unit puts %h within double quotes, the path falls into two words here and the command
        // gets wrong arguments.
        QStringList words
            = commandWords(QString(command).replace(QStringLiteral("%h"), home.path()));
        QVERIFY(!words.isEmpty());
        const QString program = words.takeFirst();
        const QString inPackage = unpacked(program);
        // A program that the package ships runs from the unpacked tree; one that it does not ship
        // is run from the system under the path the unit gives.
        const Run step
            = run(QFileInfo::exists(inPackage) ? inPackage : program, words, home.path());
        QVERIFY2(step.finished && step.exitCode == 0,
                 qPrintable(command + u'\n' + described(step)));
    }
    const QFileInfoList copies
        = QDir(folder + QStringLiteral("/backups")).entryInfoList(QDir::Files);
    // Exactly one copy is expected from one run, and first() below needs the list not to be empty.
    QCOMPARE(copies.size(), 1);
    // A name such as base-2010-02-01-101500-0a1b2c3d.dat matches; capital letters in the last
    // group do not.
    QVERIFY2(
        QRegularExpression(QStringLiteral("^base-\\d{4}-\\d\\d-\\d\\d-\\d{6}-[0-9a-f]{8}\\.dat$"))
            .match(copies.first().fileName())
            .hasMatch(),
        qPrintable(copies.first().fileName()));
    // The copy has to equal the register byte for byte.
    QCOMPARE(testsupport::readFile(copies.first().filePath()), testsupport::readFile(registerPath));
}

TOLVIK_TEST_CLASS(PackageTest)
#include "test_Package.moc"
