// A clock that tells the time a test sets.
#pragma once

#include "platform/Clock.h"

namespace testsupport {

class FixedClock : public platform::Clock
{
public:
    explicit FixedClock(QDateTime now = QDateTime(QDate(2009, 3, 5), QTime(10, 30, 15)))
        : m_now(std::move(now))
    {
    }
    QDateTime now() const override { return m_now; }
    void set(const QDateTime &now) { m_now = now; }

private:
    QDateTime m_now;
};

} // namespace testsupport
