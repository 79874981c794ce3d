// The C locale's numbers on this thread only, through POSIX's thread locales.
#include "tools/CNumbers.h"

#include <locale.h>

namespace tools {

struct CNumbers::Saved
{
    locale_t c;
    locale_t previous;
};

CNumbers::CNumbers()
{
    const locale_t c = ::newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    if (c)
        m_saved.reset(new Saved {c, ::uselocale(c)});
}

CNumbers::~CNumbers()
{
    if (!m_saved)
        return;
    ::uselocale(m_saved->previous);
    ::freelocale(m_saved->c);
}

bool CNumbers::active() const
{
    return m_saved != nullptr;
}

} // namespace tools
