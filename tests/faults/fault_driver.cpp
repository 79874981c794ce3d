// Drives the register file as the program does, for the fault tests: each command loads,
// changes and saves base.dat in the working folder and prints, one a line, the messages the
// user would see. The tests run it under strace, resource limits and kills, as another user
// and in mount namespaces of their own.
#include "FaultRegisters.h"
#include "platform/FileSizeLimit.h"
#include "register/RegisterFile.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

// Stands in for the main window: the same operations, the messages printed, not shown.
class Program
{
public:
    void Open()
    {
        if (m_file.open(m_register.table, m_register.vars)
            != tickets::RegisterFile::OpenResult::Opened)
            say(tickets::openFailedMessage());
    }
    void Save()
    {
        if (!m_file.save(m_register.table, m_register.vars))
            say(tickets::saveFailedMessage());
    }
    // What the new-ticket dialog writes: row RecordCount + 1, then the counters move on.
    void addTicket()
    {
        auto &vars = m_register.vars;
        m_register.table.setRowCells(vars.RecordCount + 1, faults::ticketCells(vars.NextTicketNo));
        ++vars.RecordCount;
        ++vars.NextTicketNo;
    }
    tickets::TicketContents &reg() { return m_register; }

private:
    static void say(const QString &message)
    {
        std::fputs(message.toUtf8().append('\n').constData(), stdout);
        std::fflush(stdout);
    }

    tickets::TicketContents m_register;
    tickets::RegisterFile m_file;
};

// Saves registers of a changing number of tickets until killed. Each one is
// faults::registerBytes(n) for its n, so whatever the kill leaves can be told apart.
[[noreturn]] void saveForever(int fewest, int most, unsigned seed)
{
    Program program;
    program.Open();
    auto &reg = program.reg();
    reg.table.clearRow(1);
    faults::fillRegister(reg, most);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> size(fewest, most);
    int cut = most + 1; // the row whose empty ticket number ends the save's walk
    // Tells the test that the saves begin: its kills are timed from here.
    std::fputs("saving\n", stdout);
    std::fflush(stdout);
    for (;;) {
        const int tickets = size(random);
        reg.table.setCell(tickets::colTicketNo, cut,
                          cut <= most ? QString::number(cut) : QString());
        cut = tickets + 1;
        reg.table.setCell(tickets::colTicketNo, cut, QString());
        reg.vars.NextTicketNo = tickets + 1;
        program.Save();
    }
}

int usage()
{
    std::fputs("usage: fault_driver write N | load-change-save [SAVES [COMMAND]] | open\n"
               "       | save-forever FEWEST MOST SEED\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // As the program starts.
    platform::failWritesPastSizeLimit();
    if (argc < 2)
        return usage();
    const char *command = argv[1];
    if (!std::strcmp(command, "write") && argc == 3) {
        Program program;
        faults::fillRegister(program.reg(), std::atoi(argv[2]));
        program.Save();
    } else if (!std::strcmp(command, "load-change-save") && argc <= 4) {
        const int saves = argc >= 3 ? std::atoi(argv[2]) : 1;
        Program program;
        program.Open();
        // What happens to the file while the program runs, between its start and its saves.
        if (argc == 4 && std::system(argv[3]) != 0)
            return 3;
        const int ticketsRead = program.reg().vars.RecordCount;
        program.addTicket();
        for (int i = 0; i < saves; ++i)
            program.Save();
        // Last, so that the writes the tests count are the save's alone.
        std::fprintf(stderr, "tickets read %d\n", ticketsRead);
    } else if (!std::strcmp(command, "open") && argc == 2) {
        Program program;
        program.Open();
    } else if (!std::strcmp(command, "save-forever") && argc == 5) {
        saveForever(std::atoi(argv[2]), std::atoi(argv[3]), unsigned(std::atoi(argv[4])));
    } else {
        return usage();
    }
    return 0;
}
