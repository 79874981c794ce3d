// The program's text forms of dates, times and numbers.
#pragma once

#include <QDate>
#include <QString>
#include <QTime>

namespace platform {

// Always DD.MM.YYYY, whatever the system's date setting, so that the fixed character
// positions that the clock and the period report read are always there.
QString DateText(const QDate &date);

// The time of day as the system formats times, always with seconds.
QString TimeText(const QTime &time);

// The system's decimal separator: the one place the number texts take it from.
QString DecimalSeparator();

// General number form: at most 15 significant digits, no trailing zeros, no group
// separators, the system's decimal separator; scientific form only for magnitudes
// below 0.00001 or with more than 15 digits before the point.
QString NumberText(double value);
QString NumberText(qint64 value);

} // namespace platform
