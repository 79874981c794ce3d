// The locale a test program runs in, as its environment names it: what the texts that
// depend on the locale are checked against, found without the program's own code.
#pragma once

#include <QLocale>
#include <QString>
#include <QtGlobal>

namespace testsupport {

// The locale name of LC_ALL, or of LANG when LC_ALL is unset, without its code set.
inline QString localeUnderTest()
{
    QString name = qEnvironmentVariable("LC_ALL");
    if (name.isEmpty())
        name = qEnvironmentVariable("LANG");
    return name.section(u'.', 0, 0);
}

// The decimal separator a user of that locale reads: a comma in ru_RU, a full stop in C.
inline QString expectedDecimalSeparator()
{
    const QString name = localeUnderTest();
    if (name.isEmpty() || name == u"C" || name == u"POSIX")
        return QStringLiteral(".");
    return QLocale(name).decimalPoint();
}

// A number text written with a full stop, as the user of the locale under test reads it.
inline QString inLocale(QString number)
{
    return number.replace(u'.', expectedDecimalSeparator());
}

} // namespace testsupport
