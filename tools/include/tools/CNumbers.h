// libxlsxwriter writes its numbers (column widths, cell values) with printf, which takes the
// decimal separator of the process's locale: under ru_RU a width 9.5 would become "9,5", which
// no spreadsheet reads. While a CNumbers lives, this thread writes the C locale's numbers.
#pragma once

#include <memory>

namespace tools {

class CNumbers
{
public:
    CNumbers();
    ~CNumbers();
    CNumbers(const CNumbers &) = delete;
    CNumbers &operator=(const CNumbers &) = delete;
    bool active() const;

private:
    struct Saved;
    std::unique_ptr<Saved> m_saved;
};

} // namespace tools
