// What the commands' console needs of the system's standard streams, behind one small
// interface: descriptors 1 and 2 (StandardStreamsPosix.cpp), or the standard handles and the
// console's own UTF-16 output (StandardStreamsWindows.cpp).
#pragma once

#include <QByteArrayView>

namespace tools::streams {

enum class Stream { Output, Error };

// Writes all of bytes, UTF-8 text or the table's own bytes, to the stream; 0, or the error
// number of the write that failed, which errno holds too.
int writeAll(Stream stream, QByteArrayView bytes);

// Closes standard output; 0, or the error number.
int closeOutput();

} // namespace tools::streams
