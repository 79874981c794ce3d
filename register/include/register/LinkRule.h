// The link rule on Windows: a symbolic link or junction on the way to a file is followed only
// when it belongs to the user running the command, to the administrators or the system (who
// stand for root), or to the owner of what it points at.
#pragma once

#include <QString>

namespace tickets {

// The first link on the way to path, path itself included, that the rule does not follow, as
// a Windows path; empty when there is none.
QString refusedLinkOnTheWay(const QString &path);

// The file where path's links lead, as a full Windows path; path made full when nothing is
// there yet.
QString followedPath(const QString &path);

} // namespace tickets
