// Where the program takes the current date and time from; tests put in a clock of their own.
#pragma once

#include <QDateTime>

namespace platform {

class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;

    // The computer's clock, in local time.
    static const Clock &system();
};

} // namespace platform
