// The write to a POSIX descriptor, one of the watched file calls (FileCallsPosix.h), apart
// from the rest so that the whole-write helper shared by every build can name it; it exists in
// the POSIX builds, where descriptors are the files.
#pragma once

#include <cstddef>

#include <sys/types.h>

namespace platform::files {

// At most writePiece() bytes at a time: a longer write may end short, as a system's may.
ssize_t write(int file, const void *data, size_t size);

} // namespace platform::files
