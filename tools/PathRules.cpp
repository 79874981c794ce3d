// What the commands ask of a path before they act on it, the same on every system.
#include "tools/PathRules.h"

#include "PathRulesNative.h"

namespace tools {

bool sameFile(const QString &a, const QString &b)
{
    const std::optional<paths::FileIdentity> first = paths::identityOf(a);
    return first && first == paths::identityOf(b);
}

bool mayBeRegister(const QString &path)
{
    const paths::Found found = paths::whatIsAt(path);
    return found != paths::Found::Missing && found != paths::Found::NoFile;
}

} // namespace tools
