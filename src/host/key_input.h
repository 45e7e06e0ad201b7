// One key from standard input: a raw key press on a terminal, else one byte.
#pragma once

namespace corvane {

// The key's first byte (0-255), or -1 when input has ended or cannot be read.
int ReadOneKey(int descriptor);

}  // namespace corvane
