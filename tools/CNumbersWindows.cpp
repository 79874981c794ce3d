// The C locale's numbers on this thread only, through the C runtime's thread locales.
#include "tools/CNumbers.h"

#include <locale.h>
#include <string>

namespace tools {

struct CNumbers::Saved
{
    int threadMode;
    std::string numeric;
};

CNumbers::CNumbers()
{
    const int threadMode = ::_configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
    const char *numeric = ::setlocale(LC_NUMERIC, nullptr);
    if (threadMode == -1 || !numeric)
        return;
    m_saved.reset(new Saved {threadMode, numeric});
    if (!::setlocale(LC_NUMERIC, "C")) {
        ::_configthreadlocale(threadMode);
        m_saved.reset();
    }
}

CNumbers::~CNumbers()
{
    if (!m_saved)
        return;
    ::setlocale(LC_NUMERIC, m_saved->numeric.c_str());
    ::_configthreadlocale(m_saved->threadMode);
}

bool CNumbers::active() const
{
    return m_saved != nullptr;
}

} // namespace tools
