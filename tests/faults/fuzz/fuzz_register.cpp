// libFuzzer target: any bytes at all as a register file, through the reader that opening
// the file uses. A crash, a sanitizer report or a broken invariant is a finding.
#include "RegisterInvariants.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString broken = faults::brokenRegisterInvariant(data, size);
    if (!broken.isEmpty()) {
        std::fprintf(stderr, "broken invariant: %s\n", broken.toUtf8().constData());
        std::abort();
    }
    return 0;
}
