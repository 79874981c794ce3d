// What the Windows tests run in a process of their own, in the working folder it is given:
//   save N       saves a register of N tickets and one of N + 1 in turn, forever, writing a
//                line after each save, until it is killed
//   lock         takes the folder's lock, says "held" or "elsewhere"; holding it, waits for
//                a line
//   formats      prints the number, date and time texts under the user's settings
#include "DriverProcess.h"
#include "platform/TextFormats.h"
#include "register/ProgramVariables.h"
#include "register/RegisterFile.h"
#include "register/RegisterLock.h"
#include "register/TicketColumns.h"
#include "register/TicketTable.h"

#include <QCoreApplication>
#include <QDate>
#include <QTime>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

int saveForever(int count)
{
    tickets::TicketTable small;
    tickets::TicketTable large;
    win32test::fillTickets(small, count);
    win32test::fillTickets(large, count + 1);
    tickets::ProgramVariables vars;
    tickets::RegisterFile file;
    for (long round = 0;; ++round) {
        if (!file.save(round % 2 ? large : small, vars)) {
            std::printf("failed\n");
            return 1;
        }
        std::printf("saved\n");
        std::fflush(stdout);
    }
}

int holdLock()
{
    const tickets::RegisterLock lock;
    std::printf("%s\n", lock.held() ? "held" : "elsewhere");
    std::fflush(stdout);
    if (!lock.held())
        return 0;
    std::string line;
    std::getline(std::cin, line);
    return 0;
}

int printFormats()
{
    std::printf("%s\n%s\n%s\n", platform::NumberText(2.5).toUtf8().constData(),
                platform::DateText(QDate(2009, 3, 5)).toUtf8().constData(),
                platform::TimeText(QTime(7, 8, 9)).toUtf8().constData());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("save"))
        return saveForever(args[2].toInt());
    if (args.size() == 2 && args[1] == QLatin1String("lock"))
        return holdLock();
    if (args.size() == 2 && args[1] == QLatin1String("formats"))
        return printFormats();
    std::fprintf(stderr, "usage: win32_driver save N | lock | formats\n");
    return 2;
}
