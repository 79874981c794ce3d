// The peak resident memory of the running process, for the programs that measure a start-up
// in a process of their own.
#pragma once

#include <QByteArray>
#include <QFile>

#include <sys/resource.h>

namespace bench {

// On Linux the high-water mark of the process's own memory: getrusage() would report the
// benchmark's, which this process was forked from, when that is larger.
inline long long peakResidentBytes()
{
#ifdef Q_OS_LINUX
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return 0;
#else
    rusage usage {};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
#ifdef Q_OS_DARWIN
    return usage.ru_maxrss;
#else
    return usage.ru_maxrss * 1024LL;
#endif
#endif
}

} // namespace bench
