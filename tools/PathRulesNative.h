// What the path rules need of the system, behind one small interface: device and inode with
// the register's walk of links (PathRulesPosix.cpp), or volume and file index with the link
// rule of the Windows file code (PathRulesWindows.cpp).
#pragma once

#include <QString>

#include <optional>

namespace tools::paths {

// What makes a file itself whatever name it is reached by.
struct FileIdentity
{
    quint64 volume = 0;
    quint64 index = 0;

    bool operator==(const FileIdentity &) const = default;
};

// The identity of the file path leads to, its links followed; none when it cannot be read.
std::optional<FileIdentity> identityOf(const QString &path);

enum class Found {
    Missing, // nothing under the name
    File, // a regular file
    NoFile, // a folder or a device, never a register
    Unknown, // what cannot be told: a refused link, a folder that cannot be read
};

Found whatIsAt(const QString &path);

} // namespace tools::paths
