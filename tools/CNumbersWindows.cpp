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
    // Where the C runtime keeps no locale per thread, the process's is switched: this program
    // writes its workbook on one thread.
    const int threadMode = ::_configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
    const char *current = ::setlocale(LC_NUMERIC, nullptr);
    // Copied first: the next setlocale may reuse the text.
    const std::string numeric = current ? current : "";
    if (!current || !::setlocale(LC_NUMERIC, "C")) {
        if (threadMode != -1)
            ::_configthreadlocale(threadMode);
        return;
    }
    m_saved.reset(new Saved {threadMode, numeric});
}

CNumbers::~CNumbers()
{
    if (!m_saved)
        return;
    ::setlocale(LC_NUMERIC, m_saved->numeric.c_str());
    if (m_saved->threadMode != -1)
        ::_configthreadlocale(m_saved->threadMode);
}

bool CNumbers::active() const
{
    return m_saved != nullptr;
}

} // namespace tools
