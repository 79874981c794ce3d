// The computer's clock.
#include "platform/Clock.h"

namespace platform {
namespace {

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

} // namespace

const Clock &Clock::system()
{
    // Built on the first call, thread-safely, and kept until exit, so the returned reference stays
    // valid.
    static const SystemClock clock;
    return clock;
}

} // namespace platform
