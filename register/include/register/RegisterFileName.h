// The register's file name: the program and tolvik-register look for this file in the
// working folder unless they are given another.
#pragma once

namespace tickets {

inline constexpr char kRegisterFileName[] = "base.dat";

} // namespace tickets
