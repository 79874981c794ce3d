// tolvik_generate COUNT FILE: writes a register of COUNT made-up tickets, for trying the
// program and the benchmarks on a register of any size.
#include "RegisterGenerator.h"
#include "register/TicketColumns.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    bool isNumber = false;
    const int count = args.size() == 3 ? args.at(1).toInt(&isNumber) : 0;
    if (args.size() != 3 || !isNumber || count < 0 || count > tickets::kMaxTickets) {
        std::fprintf(stderr,
                     "usage: tolvik_generate COUNT FILE\n"
                     "  writes a register of COUNT made-up tickets (0 to %d) to FILE\n",
                     tickets::kMaxTickets);
        return 2;
    }
    if (!benchdata::writeRegister(count, args.at(2))) {
        std::fprintf(stderr, "tolvik_generate: cannot write %s\n", qPrintable(args.at(2)));
        return 1;
    }
    return 0;
}
