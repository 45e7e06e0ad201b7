// One key from standard input when it is a terminal. From anything else (a pipe, a socket, a
// file) nothing is read: an unattended run must never wait on input that may never come.
#pragma once

namespace corvane {

// The key's first byte (0-255); -1 at once when descriptor is not a terminal, and when
// input has ended or cannot be read.
int ReadOneKey(int descriptor);

}  // namespace corvane
