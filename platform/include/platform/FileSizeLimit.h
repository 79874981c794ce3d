// How the process meets the file size limit (ulimit -f, RLIMIT_FSIZE), set once at start-up.
#pragma once

namespace platform {

// Once, at the start of the program and of tolvik-register: a write past the file size limit
// then fails with EFBIG and is reported as every failed write, instead of the system ending
// the process with SIGXFSZ and the save's tickets with it. Nothing to do where the system
// has no such signal (Windows has no file size limit of a process).
void failWritesPastSizeLimit();

} // namespace platform
