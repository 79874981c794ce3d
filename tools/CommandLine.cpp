// Parsing the command line and running one command.
#include "tools/CommandLine.h"

#include "register/RegisterFileName.h"
#include "tools/BackupFolder.h"
#include "tools/CsvExport.h"
#include "tools/FileName.h"
#include "tools/OutputStream.h"
#include "tools/PathRules.h"
#include "tools/RegisterCheck.h"
#include "tools/RegisterChunks.h"
#include "tools/RegisterInput.h"
#include "tools/RegisterRestore.h"
#include "tools/ToolText.h"
#include "tools/XlsxExport.h"

#include <QDir>

#include <cerrno>
#include <optional>

namespace tools {
namespace {

// Turns a command line into one of four commands (export, check, backup, restore) and an exit
// status. runCommand hands the arguments to runOneCommand, which picks the options that the
// command knows, has parse sort the words into an Arguments, and calls the command's function.
// Wrong usage is thrown as UsageError and caught in runOneCommand, while a failure of the work
// itself is complained about on the spot and returned as kExitFailed. Everything printed goes
// through one Console, which remembers failed writes, so runCommand must ask it last, after the
// command has returned, before the status can be trusted.
constexpr int kDefaultKeep = 30;
const QString kDefaultRegister = QString::fromLatin1(tickets::kRegisterFileName);

// The arguments of one command: its positional ones and the values of its options.
struct Arguments
{
    // In the order given: the register for export, check and backup; the copy and then the
    // register for restore. registerArgument refuses what is left over.
    QStringList positional;
    // Unset means the option was not given. parse refuses empty values, so an option that is set
    // holds at least one character.
    std::optional<QString> output;
    std::optional<QString> format;
    std::optional<QString> to;
    std::optional<QString> keep;
    bool force = false;
    bool help = false;
};

// Thrown by parse and by the command functions while they look at their arguments, before they
// write anything. runOneCommand catches it, prints the text with a pointer to the help, and ends
// with kExitFailed.
class UsageError
{
public:
    explicit UsageError(QString text)
        : text(std::move(text))
    {
    }
    QString text;
};

// Options with a value take it as the next argument or after "="; "--force", where the
// command takes it, has none; "--" ends the options.
Arguments parse(const QStringList &arguments, const QStringList &options, bool takesForce = false)
{
    Arguments parsed;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // A lone "-" counts as positional, and so does everything after "--", even "--help" or
        // another "--": that is how a file whose name starts with a dash can be given.
        if (optionsEnded || !argument.startsWith(u'-') || argument == u"-") {
            parsed.positional << argument;
            continue;
        }
        if (argument == u"--") {
            optionsEnded = true;
            continue;
        }
        if (argument == u"--help" || argument == u"-h") {
            // Parsing goes on after the help option, so a mistake later on the line is still
            // refused: "check --help --bogus" ends in a usage error and prints no help text.
            parsed.help = true;
            continue;
        }
        if (takesForce && argument == u"--force") {
            parsed.force = true;
            continue;
        }
        // Only the first "=" splits, so a value may hold more of them: "--output=a=b.csv" gives
        // the name "--output" and the value "a=b.csv".
        const qsizetype equals = argument.indexOf(u'=');
        const QString name = equals < 0 ? argument : argument.left(equals);
        // "--force" arrives here when the command does not take it, and "--force=yes" does for
        // every command, since only the bare word was matched above; both are refused as unknown.
        if (!options.contains(name))
            throw UsageError(QStringLiteral("Неизвестный параметр %1").arg(quoted(argument)));
        QString value;
        if (equals >= 0) {
            value = argument.mid(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // The next argument is taken whatever it looks like: "--output --format" makes
            // "--format" the output's name. The increment keeps the loop from reading the value
            // again as an argument of its own.
            value = arguments[++i];
        } else {
            throw UsageError(QStringLiteral("Параметру %1 нужно значение").arg(quoted(name)));
        }
        // Catches "--to=" as well as an empty next argument. keepArgument relies on this when it
        // looks at the first character.
        if (value.isEmpty())
            throw UsageError(QStringLiteral("Параметру %1 нужно значение").arg(quoted(name)));
        // The last branch stands for "--keep" without naming it, which holds only while
        // runOneCommand allows no option beyond these four. A new option needs its own branch
        // here, or its value would land in keep.
        std::optional<QString> *slot = name == u"--output" ? &parsed.output
            : name == u"--format"                          ? &parsed.format
            : name == u"--to"                              ? &parsed.to
                                                           : &parsed.keep;
        // A repeated option is an error instead of the last one winning, even when both values are
        // equal.
        if (slot->has_value())
            throw UsageError(QStringLiteral("Параметр %1 указан дважды").arg(quoted(name)));
        *slot = value;
    }
    return parsed;
}

// The register at the given position, or the default name when the line stops before it. It must
// be the command's last positional argument: with index 1, "restore a b c" is refused for "c", and
// "restore a" yields the default register.
QString registerArgument(const Arguments &arguments, qsizetype index = 0)
{
    if (arguments.positional.size() > index + 1)
        throw UsageError(
            QStringLiteral("Лишний аргумент %1").arg(quoted(arguments.positional[index + 1])));
    return arguments.positional.size() > index ? arguments.positional[index] : kDefaultRegister;
}

int exportCsv(const QString &file, const std::optional<QString> &output, const Console &console);

// The workbook when --format says so or, without --format, when the output's name ends in
// ".xlsx"; the CSV otherwise. A name that says nothing of its contents (/dev/stdout, a pipe)
// takes the workbook by --format xlsx.
bool exportsWorkbook(const Arguments &arguments)
{
    // Without --output there is no name to judge by, so a plain export to standard output is a
    // CSV.
    if (!arguments.format)
        return arguments.output && arguments.output->endsWith(u".xlsx", Qt::CaseInsensitive);
    // An explicit format outweighs the name: "--output book.xlsx --format csv" writes a CSV under
    // that name.
    if (arguments.format->compare(u"csv", Qt::CaseInsensitive) == 0)
        return false;
    if (arguments.format->compare(u"xlsx", Qt::CaseInsensitive) != 0)
        throw UsageError(QStringLiteral("Неизвестный формат %1; есть csv и xlsx")
                             .arg(quoted(*arguments.format)));
    // The workbook is written into a file, a pipe or a device that --output names.
    if (!arguments.output)
        throw UsageError(QStringLiteral("Книге xlsx нужен --output ВЫХОД"));
    // True is returned only when an output is named, here and in the branch without a format;
    // exportCommand dereferences the output on the strength of that.
    return true;
}

// The workbook's waiting days count up to the day of now.
int exportCommand(const Arguments &arguments, const Console &console, const QDateTime &now)
{
    const QString file = registerArgument(arguments);
    const bool workbook = exportsWorkbook(arguments);
    // Asked for both formats and before either of them opens its output, as the finished file
    // would otherwise take the register's place.
    if (arguments.output && sameFile(*arguments.output, file))
        throw UsageError(QStringLiteral("Файл выгрузки %1 и есть база; укажите другой")
                             .arg(quoted(*arguments.output)));
    if (workbook) {
        QString error;
        if (!exportXlsx(file, *arguments.output, now, &error)) {
            console.complain(error);
            return kExitFailed;
        }
        return kExitDone;
    }
    return exportCsv(file, arguments.output, console);
}

// The CSV goes out as it is made, a buffer at a time: to standard output, or into the new
// file that takes the output's name once it is complete.
int exportCsv(const QString &file, const std::optional<QString> &output, const Console &console)
{
    const RegisterRecords records(file);
    // Stays empty when no output is named, and that is how the writer below chooses standard
    // output. The lambda holds it by reference, so it sees the stream that is put in only after
    // the writer is made.
    std::optional<OutputStream> stream;
    int outError = 0;
    CsvWriter csv([&](QByteArrayView bytes) {
        if (stream)
            return stream->write(bytes);
        if (console.out(bytes))
            return true;
        outError = errno;
        return false;
    });
    // Nothing goes out before the register is open: a register that cannot be read leaves
    // standard output and the output file as they were.
    ChunkedRead read;
    // A register that failed to open skips both this block and the reading, and its own message is
    // reported further down.
    if (records.openFailure().isEmpty() && output) {
        stream.emplace(*output);
        if (!stream->open()) {
            console.complain(stream->error());
            return kExitFailed;
        }
    }
    // Records pass one by one from the register to the CSV writer. addRecord's outcome is not
    // looked at here; a failed write is asked about once, through finish.
    if (records.openFailure().isEmpty())
        read = records.forEach([&csv](QByteArrayView record) { csv.addRecord(record); });
    // A read that breaks off midway returns before commit, so the unfinished file does not take
    // the output's name. Rows already sent to standard output cannot be called back; there only
    // the message and the exit status tell.
    if (!read.read) {
        console.complain(records.openFailure().isEmpty() ? read.message : records.openFailure());
        return kExitFailed;
    }
    // Must come before commit: it ends the table and tells whether its bytes were written.
    const bool written = csv.finish();
    if (!written && stream) {
        console.complain(stream->error());
        return kExitFailed;
    }
    if (!written) {
        console.complain(
            QStringLiteral("Не удалось вывести таблицу: %1").arg(systemReason(outError)));
        return kExitFailed;
    }
    // The last step that can fail. Only a table that was read to its end and written whole gets
    // this far.
    if (stream && !stream->commit()) {
        console.complain(stream->error());
        return kExitFailed;
    }
    return kExitDone;
}

// Three outcomes for scripts to tell apart: 0 for a register with nothing to report, 1 for one
// with findings, 2 for one that could not be read. The findings are the command's answer, so they
// go to standard output, not to standard error.
int checkCommand(const Arguments &arguments, const Console &console)
{
    const QString file = registerArgument(arguments);
    const FileBytes input = readWholeFile(file);
    if (!input.read()) {
        console.complain(input.message);
        return kExitFailed;
    }
    const CheckReport report = checkRegister(input.bytes);
    for (const QString &line : report.lines())
        console.say(line);
    return report.clean() ? kExitDone : kExitFound;
}

// How many copies to leave, at least 1. Zero, "30x" and numbers too large for an int such as
// 2147483648 are refused.
int keepArgument(const Arguments &arguments)
{
    if (!arguments.keep)
        return kDefaultKeep;
    bool ok = false;
    const int keep = arguments.keep->toInt(&ok);
    // toInt accepts a leading plus sign, so "+5" would pass as 5; the look at the first character
    // refuses it.
    if (!ok || keep < 1 || !arguments.keep->front().isDigit())
        throw UsageError(QStringLiteral("Число копий %1 должно быть целым числом от 1")
                             .arg(quoted(*arguments.keep)));
    return keep;
}

// The order matters: arguments are checked first, then the register is opened, then the folder is
// made, a copy stored and old copies removed. A wrong --keep or an unreadable register thus ends
// the command before any folder is created.
int backupCommand(const Arguments &arguments, const Console &console, const QDateTime &now)
{
    const QString file = registerArgument(arguments);
    if (!arguments.to)
        throw UsageError(QStringLiteral("Укажите папку копий: --to ПАПКА"));
    const int keep = keepArgument(arguments);
    const RegisterToCopy input = openRegisterToCopy(file);
    if (!input.read()) {
        console.complain(input.file.message);
        return kExitFailed;
    }
    // Rotation removes copies there even when no new copy is written: the folder must be
    // reached by the link rule before anything at all, before it is made too.
    if (linkRefusedOnTheWay(*arguments.to)) {
        console.complain(QStringLiteral("Не удалось записать копию в %1: %2")
                             .arg(quoted(*arguments.to), linkRefusedReason()));
        return kExitFailed;
    }
    int folderError = 0;
    // The register's owner and group go along for a folder that has to be made, so that it need
    // not belong to whoever runs the command.
    const BackupFolder::Prepared folder
        = BackupFolder::prepare(*arguments.to, input.file.owner, input.file.group, &folderError);
    // ENOENT and ENOTDIR mean that the way to the folder is not there, which gets its own wording;
    // other errors are told as a failure to create it.
    if (folder == BackupFolder::Prepared::Failed) {
        console.complain(fileMessage(folderError == ENOENT || folderError == ENOTDIR
                                         ? QStringLiteral("Нет папки копий")
                                         : QStringLiteral("Не удалось создать папку копий"),
                                     *arguments.to, folderError));
        return kExitFailed;
    }
    if (folder == BackupFolder::Prepared::Made)
        console.say(QStringLiteral("Создана папка копий %1").arg(quoted(*arguments.to)));

    const BackupFolder copies(*arguments.to, file);
    const BackupFolder::Stored stored = copies.store(input, now);
    if (stored.status == BackupFolder::Stored::Status::Failed) {
        console.complain(stored.error);
        return kExitFailed;
    }
    // Failed has already returned, so the other case here is a register equal to its last copy;
    // stored.path then names that existing copy.
    console.say(stored.status == BackupFolder::Stored::Status::Written
                    ? QStringLiteral("Записана копия %1").arg(quoted(stored.path))
                    : QStringLiteral("База не изменилась, новая копия не нужна: %1")
                          .arg(quoted(stored.path)));
    QString error;
    // Runs even when no new copy was needed, so a smaller --keep takes effect at once. The stored
    // path is passed along so that the copy just reported is known to the rotation.
    for (const QString &removed : copies.keepNewest(keep, stored.path, &error))
        console.say(QStringLiteral("Удалена старая копия %1").arg(quoted(removed)));
    // Looked at after the loop, so copies that were removed before the failure are still listed.
    // The new copy stays, yet the command ends with kExitFailed.
    if (!error.isEmpty()) {
        console.complain(error);
        return kExitFailed;
    }
    return kExitDone;
}

// The copy is the first positional argument and the register the second. Unlike the register, the
// copy has no default.
int restoreCommand(const Arguments &arguments, const Console &console, const QDateTime &now)
{
    if (arguments.positional.isEmpty())
        throw UsageError(QStringLiteral("Укажите копию, из которой восстановить базу"));
    const QString file = registerArgument(arguments, 1);
    // Without a register named, only a register already here is replaced: a copy restored in
    // the wrong folder must not become a new register there while the real one stays as it is.
    if (arguments.positional.size() == 1) {
        if (!mayBeRegister(kDefaultRegister)) {
            console.complain(QStringLiteral("В текущей папке %1 нет базы %2; укажите базу: "
                                            "tolvik-register restore КОПИЯ ФАЙЛ")
                                 .arg(quoted(QDir::currentPath()), kDefaultRegister));
            return kExitFailed;
        }
    }
    const RestoreOutcome outcome
        = restoreRegister(arguments.positional[0], file, now,
                          arguments.force ? DamagedCopy::Restore : DamagedCopy::Refuse);
    // Warnings go to standard error but do not change the exit status.
    for (const QString &warning : outcome.warnings)
        console.complain(warning);
    // The same lines change sides with the outcome: standard output after success, standard error
    // ahead of the error they belong to, so that a refused restore prints nothing as its result.
    for (const QString &line : outcome.lines)
        (outcome.error.isEmpty() ? console.say(line) : console.complain(line));
    if (!outcome.error.isEmpty())
        console.complain(outcome.error);
    // A register that already equals the copy is what the user asked for, so it counts as success.
    const bool done = outcome.status == RestoreOutcome::Status::Restored
        || outcome.status == RestoreOutcome::Status::AlreadyEqual;
    return done ? kExitDone : kExitFailed;
}

} // namespace

// Both writers return 0 or an error number. The closer may be empty; then finishOutput has nothing
// to close.
Console::Console(Writer out, Writer err, Closer closeOut)
    : m_out(std::move(out))
    , m_err(std::move(err))
    , m_closeOut(std::move(closeOut))
{
}

// The result speaks of this write alone, while the first error number is kept for finishOutput.
// Later failures do not replace it, because the first one names the cause.
bool Console::out(QByteArrayView bytes) const
{
    const int error = m_out(bytes);
    if (error != 0 && m_outError == 0)
        m_outError = error;
    return error == 0;
}

// Only the fact of the loss is kept: with standard error gone there is nowhere left to explain it,
// and runCommand turns it into the exit status.
void Console::err(QByteArrayView bytes) const
{
    if (m_err(bytes) != 0)
        m_errLost = true;
}

// The line feed is added after visibleText, so it ends the line and is not itself converted. The
// result of out is dropped here, since a failure stays remembered in the console.
void Console::say(const QString &line) const
{
    out(visibleText(line).toUtf8() + '\n');
}

void Console::complain(const QString &line) const
{
    err(QByteArrayLiteral("tolvik-register: ") + visibleText(line).toUtf8() + '\n');
}

// To be called once, after the last output. Closing can bring out an error that the writes did not
// show, such as a full disk noticed only when buffered bytes are flushed. After an earlier failure
// the closer is not called and that first error is returned.
int Console::finishOutput() const
{
    if (m_outError == 0 && m_closeOut)
        m_outError = m_closeOut();
    return m_outError;
}

// The default of 30 copies, the option names and the exit statuses are written out in this text,
// so a change to kDefaultKeep, the options or ExitStatus has to be repeated here.
QString helpText()
{
    return QStringLiteral(
        "Использование:\n"
        "  tolvik-register export [ФАЙЛ] [--output ВЫХОД]\n"
        "      Все квитанции базы (по умолчанию base.dat в текущей папке) в виде CSV:\n"
        "      UTF-8 с меткой порядка байтов, разделитель «;», строки CRLF, первая строка -\n"
        "      заголовки 15 колонок. Без --output - на стандартный вывод; с --output файл\n"
        "      ВЫХОД заменяется только готовым целиком, с прежними правами и владельцем;\n"
        "      в канал или устройство пишет, как оболочка с «>». Ячейка, которую\n"
        "      электронная таблица приняла бы за формулу (в начале «=», «@», табуляция,\n"
        "      возврат каретки, или «+», «-», когда это не телефон и не число; управляющие\n"
        "      символы перед ними не в счёт), начинается с апострофа.\n"
        "  tolvik-register export [ФАЙЛ] --output ВЫХОД.xlsx\n"
        "  tolvik-register export [ФАЙЛ] --output ВЫХОД --format xlsx\n"
        "      Книга Excel из шести листов; тексты в ней - текстовые ячейки, даты -\n"
        "      даты, числа - числа:\n"
        "      «Квитанции» - все квитанции: даты приема и возврата - даты ДД.ММ.ГГГГ,\n"
        "        номера квитанций, целые цены, себестоимость и цены - числа (номер с\n"
        "        нулем впереди или длиннее 15 цифр - текст);\n"
        "      «Настройка квитанции» - три строки шапки квитанции;\n"
        "      «По месяцам» - каждый месяц от первого до последнего: принято, выдано,\n"
        "        себестоимость, взято с клиентов, заработано и средний заработок на\n"
        "        выданный телефон, как в отчете программы за этот месяц; строка «без\n"
        "        даты» для дат, которые не даты; ячейки себестоимости и цены, которые не\n"
        "        целые числа, ничего не добавляют и названы в последней колонке\n"
        "        (например, № 12: «abc»); ниже - итоги по годам, как в отчете за год,\n"
        "        рядом - диаграмма заработка по месяцам;\n"
        "      «В мастерской» - квитанции без даты возврата, от самой старой, и сколько\n"
        "        дней каждый телефон ждет на день выгрузки;\n"
        "      «Клиенты» - по номеру телефона клиента: сколько квитанций, первый и\n"
        "        последний прием, сколько взято, ФИО из последней квитанции; больше\n"
        "        квитанций - выше;\n"
        "      «Телефоны» - то же по IMEI: телефон, который возвращается.\n"
        "      Что выгрузить, говорит --format csv или --format xlsx, без него - имя\n"
        "      ВЫХОДА. В канал или устройство (например, /dev/stdout) книга пишется по\n"
        "      мере готовности.\n"
        "  tolvik-register check [ФАЙЛ]\n"
        "      Читает базу, как программа, и по записям сообщает, что программа пропустит,\n"
        "      обрежет или не примет. Ничего не записывает.\n"
        "  tolvik-register backup [ФАЙЛ] --to ПАПКА [--keep N]\n"
        "      Копия базы байт в байт: ПАПКА/base-ГГГГ-ММ-ДД-ЧЧММСС-МЕТКА.dat; МЕТКА\n"
        "      отличает копии этой базы от копий других баз в той же папке. Новой копии\n"
        "      нет, если последняя копия совпадает с базой. Оставляет N последних копий\n"
        "      этой базы (по умолчанию 30), только что сделанную всегда; копии других баз,\n"
        "      копии без метки и другие файлы в ПАПКЕ не трогает. Нет ПАПКИ - создает ее\n"
        "      (один уровень, доступ только владельцу).\n"
        "  tolvik-register restore [--force] КОПИЯ [ФАЙЛ]\n"
        "      Заменяет базу копией, сохраняя владельца и права. Не работает, пока база\n"
        "      открыта в программе. Копию, которую программа откроет целиком, берет\n"
        "      (с предупреждением, если ее записало не одно сохранение программы); копию,\n"
        "      из которой программа пропустит записи или обрежет тексты, - только с\n"
        "      --force. Без ФАЙЛА - только существующий base.dat в текущей папке. Текущую\n"
        "      базу сначала сохраняет копией в папке backups рядом с базой (если её нет -\n"
        "      рядом с базой).\n"
        "  tolvik-register --help\n"
        "      Эта справка.\n"
        "\n"
        "Код завершения:\n"
        "  0  готово; для check - замечаний нет\n"
        "  1  check нашла замечания\n"
        "  2  файл не найден или не читается, неверная команда, или команда отказалась\n"
        "     или не смогла записать (база и названные файлы остались как были), или не\n"
        "     удалось вывести ее результат\n");
}

namespace {

int runOneCommand(const QStringList &arguments, const Console &console, const QDateTime &now)
{
    // value and mid give an empty string and an empty list when there are no arguments, so no size
    // check is needed.
    const QString command = arguments.value(0);
    const QStringList rest = arguments.mid(1);
    try {
        if (command.isEmpty() || command == u"--help" || command == u"-h" || command == u"help") {
            // No command at all is a mistake: the help goes to standard error with kExitFailed,
            // and a script reading standard output gets nothing. Help that was asked for goes to
            // standard output with kExitDone.
            if (command.isEmpty()) {
                console.err(helpText().toUtf8());
                return kExitFailed;
            }
            console.out(helpText().toUtf8());
            return kExitDone;
        }
        // Stays empty for check and restore, which take no option with a value. The chain below
        // also refuses unknown commands before their arguments are parsed.
        QStringList options;
        if (command == u"export")
            options = {QStringLiteral("--output"), QStringLiteral("--format")};
        else if (command == u"backup")
            options = {QStringLiteral("--to"), QStringLiteral("--keep")};
        else if (command != u"check" && command != u"restore")
            throw UsageError(QStringLiteral("Неизвестная команда %1").arg(quoted(command)));
        const Arguments parsed = parse(rest, options, command == u"restore");
        // Comes before the command's own checks, so "backup --help" prints the help although --to
        // is missing.
        if (parsed.help) {
            console.out(helpText().toUtf8());
            return kExitDone;
        }
        if (command == u"export")
            return exportCommand(parsed, console, now);
        if (command == u"check")
            return checkCommand(parsed, console);
        if (command == u"backup")
            return backupCommand(parsed, console, now);
        // Only restore is left, as the chain above threw for names it does not know. A new command
        // needs a branch in both places.
        return restoreCommand(parsed, console, now);
    } catch (const UsageError &error) {
        // Covers the errors of parse and those the commands throw; exceptions of other types pass
        // through to the caller.
        console.complain(error.text);
        console.complain(QStringLiteral("Справка: tolvik-register --help"));
        return kExitFailed;
    }
}

} // namespace

int runCommand(const QStringList &arguments, const Console &console, const QDateTime &now)
{
    // The command runs to its end first, because say does not report failed writes to it; only
    // finishOutput shows whether the answer arrived.
    const int status = runOneCommand(arguments, console, now);
    // What a command printed is its answer: a report lost on a full disk or a closed pipe
    // is a failure, whatever the command found.
    const int outputError = console.finishOutput();
    if (outputError != 0) {
        // The export names this failure itself.
        if (status != kExitFailed)
            console.complain(
                QStringLiteral("Не удалось вывести результат: %1").arg(systemReason(outputError)));
        return kExitFailed;
    }
    // A lost message is a failure too: a check that would end with 0 or 1 ends with 2 when
    // something it wrote to standard error did not get through.
    return console.errorsLost() ? kExitFailed : status;
}

} // namespace tools
